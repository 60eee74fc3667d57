// The lexers' fast scans against their one-byte-at-a-time form: the same
// codes, no_code flags, carried states and brackets, line by line, over
// random text and over the LISP sources Debian ships (skipped when absent).
#include "analysis/dialect.h"
#include "analysis/doc_analysis.h"
#include "analysis/kinds.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"

#include <gtest/gtest.h>

#include "../../bench/debian_sources.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// What a pass gives for one line.
struct LineOut {
    std::vector<unsigned char> attr;
    int no_code;
    LexCarry carry;
    std::vector<Bracket> brackets;
};

bool same_brackets(const std::vector<Bracket>& a, const std::vector<Bracket>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (a[i].index != b[i].index || a[i].level != b[i].level || a[i].ch != b[i].ch ||
            a[i].open != b[i].open || a[i].bad != b[i].bad || a[i].closes != b[i].closes)
            return false;
    return true;
}

// One pass over the lines; each line's text and codes are blocks of exactly
// its length, so a scan that reads or writes past a line's end is caught
// under AddressSanitizer.
std::vector<LineOut> lex_all(int syntax, const std::vector<std::string>& lines, int fast,
                             const LexCarry& from) {
    cur_analysis().lexer.fast = fast;
    std::vector<LineOut> out;
    std::vector<Bracket> brackets;
    LexPass pass;
    pass.brackets = &brackets;
    pass.start(syntax, from);
    for (const std::string& t : lines) {
        const std::size_t n = t.size();
        std::unique_ptr<char[]> text(new char[n]);
        std::unique_ptr<unsigned char[]> attr(new unsigned char[n]);
        t.copy(text.get(), n);
        const int no_code = pass.line(text.get(), static_cast<int32_t>(n), attr.get());
        out.push_back({std::vector<unsigned char>(attr.get(), attr.get() + n), no_code, pass.carry,
                       brackets});
    }
    cur_analysis().lexer.fast = 1;
    return out;
}

// Lexes the lines both ways from `from` and compares them line by line.
void expect_same(int syntax, const std::vector<std::string>& lines,
                 const LexCarry& from = initial_carry()) {
    const std::vector<LineOut> ref = lex_all(syntax, lines, 0, from);
    const std::vector<LineOut> fast = lex_all(syntax, lines, 1, from);
    for (std::size_t i = 0; i < lines.size(); i++) {
        const bool same = ref[i].attr == fast[i].attr && ref[i].no_code == fast[i].no_code &&
                          ref[i].carry == fast[i].carry &&
                          same_brackets(ref[i].brackets, fast[i].brackets);
        if (!same) {
            ADD_FAILURE() << syntax_word(syntax) << " line " << i + 1 << " differs: \"" << lines[i]
                          << "\"";
            return;
        }
    }
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t s = 0; s <= text.size();) {
        std::size_t e = text.find('\n', s);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(s, e - s));
        s = e + 1;
    }
    return lines;
}

// Lines of bytes drawn mostly from what the lexers treat specially, of every
// length around the 16-byte blocks, with long runs of openers and closers so
// the depth passes 17, 128 and 0.
std::vector<std::string> random_lines(uint32_t seed, int count) {
    static const std::string special = "()[]{}\"\\;#!|?'`,@_^~ \t\f\r\n-CMxa\x80\xff";
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    for (int k = 0; k < count; k++) {
        std::string line;
        const int len = static_cast<int>(rng() % 70);
        for (int i = 0; i < len; i++) {
            const uint32_t r = rng() % 100;
            if (r < 45) {
                line += special[rng() % special.size()];
            } else if (r < 48) {
                line += std::string(rng() % 40, rng() % 2 ? '(' : ')');
            } else if (r < 49) {
                line += static_cast<char>(rng() % 256);
            } else {
                line += static_cast<char>('a' + rng() % 26);
            }
        }
        if (line.find('\n') != std::string::npos) line.erase(line.find('\n'));
        lines.push_back(line);
    }
    return lines;
}

TEST(FastLexer, RandomTextInEverySyntax) {
    for (int syntax = 0; syntax < syntax_count; syntax++) {
        for (uint32_t seed = 1; seed <= 20; seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            expect_same(syntax, random_lines(seed, 300));
        }
    }
    // The classic lexer's depth around the points where its codes change,
    // and with comments spanning lines.
    const std::vector<std::string> lines = random_lines(99, 400);
    for (int32_t depth : {-40, -18, -17, -16, -1, 0, 1, 15, 16, 17, 18, 126, 127, 128, 129, 300}) {
        LexCarry from = initial_carry();
        from.depth = depth;
        SCOPED_TRACE("depth " + std::to_string(depth));
        expect_same(syntax_classic, lines, from);
    }
    cur_analysis().lexer.comment_spans = 1;
    expect_same(syntax_classic, random_lines(7, 300));
    cur_analysis().lexer = LexerOptions{};
}

TEST(FastLexer, DebianSources) {
    int found = 0;
    for (int syntax = syntax_elisp; syntax <= syntax_clojure; syntax++) {
        const std::string& text = debian_sources::sources(syntax);
        if (text.empty()) continue;
        found++;
        const std::vector<std::string> lines = split_lines(text);
        expect_same(syntax, lines);
        expect_same(syntax_classic, lines);
    }
    cur_analysis().kinds.clear();
    if (found == 0) GTEST_SKIP() << "no LISP sources installed";
}

} // namespace
