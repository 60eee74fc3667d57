#include "analysis/doc_analysis.h"
#include "analysis/lexer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/lines.h"
#include "support/codes.h"
#include "support/lex_table.h"

using namespace std::string_literals;

namespace {

using namespace testing_support;

TEST(Lexer, CodesAndFlagsOfLines) {
    // In the wanted codes a digit is a parenthesis depth, c a comment, s string text, u a
    // parenthesis at depth 0 or below. The last number is 1 when a line ends at another depth than
    // it began. For the surplus close, the first line leaves depth -1, "(a)" rises to 0 and falls
    // back, so it does not move, and "((" goes from -1 to 1, giving "u1".
    const std::vector<LexCase> cases = {
        {"empty line", {""}, {{"", 1, 0}}},
        {"spaces only", {"   "}, {{"...", 1, 0}}},
        {"a tab is code", {"  \t "}, {{"....", 0, 0}}},
        {"NUL is code", {" \0 "s}, {{"...", 0, 0}}},
        {"nested pair", {"(a (b) c)"}, {{"1..2.2..1", 0, 0}}},
        {"comment after code", {"(a ; (b"}, {{"1..cccc", 0, 1}}},
        {"comment-only line", {"  ; note (", ";x"}, {{"..cccccccc", 1, 0}, {"cc", 1, 0}}},
        {"parens in a string", {"\"(x)\""}, {{"sssss", 0, 0}}},
        {"escaped quote stays in the string", {"(f \"a\\\"b\" )"}, {{"1..ssssss.1", 0, 0}}},
        {"comment does not carry", {"(; (", "(b))"}, {{"1ccc", 0, 1}, {"2.21", 0, 1}}},
        {"string carried across lines",
         {"(a \"open", "  inside (", "close\" b)"},
         {{"1..sssss", 0, 1}, {"ssssssssss", 1, 0}, {"ssssss..1", 0, 1}}},
        {"escape at line end", {"(\"ab\\", "\"c\" x)"}, {{"1ssss", 0, 1}, {"sss..1", 0, 1}}},
        {"surplus close carried on",
         {")", "(a)", "()", " ; (", "(("},
         {{"u", 0, 1}, {"u.u", 0, 0}, {"uu", 0, 0}, {".ccc", 1, 0}, {"u1", 0, 1}}},
        {"opening that only lifts to 0", {"))(", "("}, {{"uuu", 0, 1}, {"u", 0, 1}}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc(c.lines);
        // A limit of 0 sets no bound on the lines, and the result 0 means the end of the document
        // was reached.
        EXPECT_EQ(analyse_lines(line_at(1), 0, 0), 0);
        for (std::size_t i = 0; i < c.want.size(); i++) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const Line* p = line_at(static_cast<int32_t>(i + 1));
            EXPECT_EQ(letters(p), c.want[i].codes);
            EXPECT_EQ(p->no_code, c.want[i].no_code);
            EXPECT_EQ(p->moves, c.want[i].moves);
        }
    }
}

TEST(Lexer, DepthCodesWrapAt128) {
    std::string line = std::string(300, '(') + std::string(300, ')');
    Doc doc({line});
    analyse_lines(line_at(1), 0, 0);
    const std::vector<unsigned char> a = codes_of(line_at(1));
    for (int d : {1, 2, 127, 128, 129, 255, 256, 257, 300}) {
        SCOPED_TRACE("depth " + std::to_string(d));
        unsigned char want = static_cast<unsigned char>(d % 128);
        EXPECT_EQ(a[d - 1], want);   // the opening parenthesis
        // The opener of depth d is at index d - 1 and its closer at 600 - d. Depth 128 has code 0,
        // 129 has 1 and 300 has 44.
        EXPECT_EQ(a[600 - d], want); // its matching closing one
    }
    EXPECT_EQ(line_at(1)->moves, 0);
}

TEST(Lexer, CommentSpansCarriesTheComment) {
    cur_analysis().lexer.comment_spans = 1;
    Doc doc({"(a ; b", "(c)"});
    analyse_lines(line_at(1), 0, 0);
    EXPECT_EQ(letters(line_at(2)), "ccc");
    EXPECT_EQ(line_at(2)->no_code, 1);
    // The option belongs to the current analysis and is not passed to the call, so the defaults
    // are put back before the test ends.
    cur_analysis().lexer = LexerOptions{};
    EXPECT_EQ(cur_analysis().lexer.comment_spans, 0);
}

TEST(Lexer, MaxLinesStopsTheCount) {
    std::vector<std::string> texts(30, "(a");
    {
        Doc doc(texts);
        EXPECT_EQ(analyse_lines(line_at(1), 0, 23), 23);
        EXPECT_EQ(line_at(23)->moves, 1);
        EXPECT_EQ(codes_of(line_at(23))[0], 23);
        EXPECT_EQ(line_at(23)->marked, 0);
        // The 7 shows a line that the pass did not reach; an analysed line has 0 here.
        EXPECT_EQ(line_at(24)->marked, 7) << "line 24 must be left alone";
        ASSERT_NE(held_state(line_at(24)), nullptr);
        EXPECT_EQ(held_state(line_at(24))->kinds, 0u) << "line 24 was never analysed";
    }
    {
        Doc doc(texts);
        // A negative limit still analyses one line, and the result counts it.
        EXPECT_EQ(analyse_lines(line_at(1), 0, -5), 1);
        EXPECT_EQ(line_at(1)->marked, 0);
        EXPECT_EQ(line_at(1)->no_code, 0);
        EXPECT_EQ(line_at(2)->marked, 7);
    }
    {
        Doc doc(std::vector<std::string>(10, "x"));
        // A limit beyond the last line gives 0, as a pass without a limit does, not the 10 lines
        // analysed.
        EXPECT_EQ(analyse_lines(line_at(1), 0, 23), 0);
        EXPECT_EQ(line_at(10)->marked, 0);
        EXPECT_EQ(line_at(10)->no_code, 0);
    }
    EXPECT_EQ(analyse_lines(nullptr, 0, 0), 0);
}

TEST(Lexer, StartDepthIsTheDepthBeforeTheFirstLine) {
    Doc doc({")", ")"});
    // Starting at depth 1, the first closer has a partner and brings the depth to 0, so the second
    // is surplus.
    analyse_lines(line_at(1), 1, 0);
    EXPECT_EQ(letters(line_at(1)), "1");
    EXPECT_EQ(letters(line_at(2)), "u");
}

TEST(Lexer, LongDocumentIsAnalysedWhole) {
    // More lines than a 16-bit count could hold, each one level deeper.
    const int n = 40000;
    Doc doc(std::vector<std::string>(n, "("));
    EXPECT_EQ(analyse_lines(line_at(1), 0, 0), 0);
    EXPECT_EQ(codes_of(line_at(n))[0], n % 128);
    EXPECT_EQ(line_at(n)->moves, 1);
    EXPECT_EQ(line_at(n)->no_code, 0);
}

TEST(Lexer, ShortPassMatchesTheFullPass) {
    std::vector<std::string> texts = {"(defun f (x)", "  \"a (", "b\" ; c", "  (g x))", ""};
    std::vector<Expect> short_pass, full_pass;
    {
        Doc a(texts);
        analyse_lines(line_at(1), 0, 3);
        short_pass = shown_lines(3);
    }
    {
        Doc b(texts);
        analyse_lines(line_at(1), 0, 0);
        full_pass = shown_lines(3);
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(short_pass[i].codes, full_pass[i].codes) << "line " << i + 1;
        EXPECT_EQ(short_pass[i].no_code, full_pass[i].no_code) << "line " << i + 1;
        EXPECT_EQ(short_pass[i].moves, full_pass[i].moves) << "line " << i + 1;
    }
}

TEST(Lexer, LexLineCarriesItsState) {
    LexState st;
    unsigned char attr[8];
    // The result is the no-code flag. The backslash is the last byte, so the escape waits in the
    // state and takes the quote that begins the next call, leaving the string open.
    EXPECT_EQ(lex_line("(\"a\\", 4, attr, st, true), 0);
    EXPECT_EQ(st.depth, 1);
    EXPECT_EQ(st.in_string, 1);
    EXPECT_EQ(st.escape, 1);
    EXPECT_EQ(lex_line("\"", 1, attr, st, true), 1) << "an escaped quote is string text";
    EXPECT_EQ(st.in_string, 1);
    EXPECT_EQ(st.escape, 0);
}

} // namespace
