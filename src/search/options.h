// The options of a search, as the " Options (B U W R N G): " prompt takes
// them: one letter each, in either case, in any order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The question that asks for them, after the search text.
constexpr char options_prompt[] = " Options (B U W R N G): ";

struct SearchOptions {
    bool backward = false;     // B: towards the document's start
    bool ignore_case = false;  // U: letters match in either case, UTF-8 letters too
    bool whole_symbol = false; // W: a match is a whole symbol, as the syntax reads one
    bool regex = false;        // R: the text is a Perl-compatible pattern
    bool no_ask = false;       // N: replace without asking
    bool global = false;       // G: every match of the whole document
    bool operator==(const SearchOptions&) const = default;
};

// A reply read as options: `bad` is the index of the first byte that is no
// option letter (spaces are passed over), or -1 when every one is.
struct OptionsReply {
    SearchOptions options;
    int32_t bad = -1;
};
OptionsReply parse_search_options(std::string_view reply);

// The letters of the options set, in the prompt's order ("BUR"): the reply
// that gives them again.
std::string options_letters(const SearchOptions& options);
