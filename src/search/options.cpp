/*
 * Turns a typed reply into option flags and flags back into letters, both through flag_of, which
 * alone ties a letter to its field.
 */
#include "search/options.h"

namespace {

// Each letter here needs a case in flag_of, as options_letters dereferences the result unchecked.
constexpr char letters[] = "BUWRNG";

bool* flag_of(SearchOptions& o, char letter) {
    switch (letter) {
    case 'B':
        return &o.backward;
    case 'U':
        return &o.ignore_case;
    case 'W':
        return &o.whole_symbol;
    case 'R':
        return &o.regex;
    case 'N':
        return &o.no_ask;
    case 'G':
        return &o.global;
    default:
        return nullptr;
    }
}

} // namespace

OptionsReply parse_search_options(std::string_view reply) {
    OptionsReply r;
    for (std::size_t i = 0; i < reply.size(); i++) {
        char c = reply[i];
        if (c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        bool* flag = flag_of(r.options, c);
        if (flag == nullptr) {
            // The index counts skipped spaces: " bx" gives 2, with backward already set.
            r.bad = static_cast<int32_t>(i);
            return r;
        }
        *flag = true;
    }
    return r;
}

std::string options_letters(const SearchOptions& options) {
    SearchOptions o = options;
    std::string out;
    for (const char* p = letters; *p; p++)
        if (*flag_of(o, *p)) out += *p;
    return out;
}
