// The indentation of LISP code: the column each line's first character goes
// to under its dialect's conventions. Pure functions over the lines given;
// only a line's leading blanks are ever changed, and a line that begins
// inside a string, a |symbol| or a block comment is left as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a form's arguments are indented, read from a style as Emacs writes
// one: a number of distinguished arguments, defun, a Common Lisp list such
// as (4 &lambda &body), or the name of a rule of its own (tagbody, do, ...).
struct IndentStyle {
    enum Kind : unsigned char { number, defun, list, rule };
    Kind kind = number;
    int32_t n = 0;    // number: the distinguished arguments
    int32_t node = 0; // list: the style's node in its owner's node table
    std::string name; // rule: its name
};

// The styles a text is indented by: the dialect's built-in table and what
// the text itself declares (a macro's or function's (declare (indent N)),
// a top-level (put 'NAME 'lisp-indent-function N), a Common Lisp macro's
// &body).
class IndentStyles {
  public:
    // The styles of `syntax` and of the text.
    IndentStyles(int syntax, std::span<const std::string_view> lines);
    // The built-in styles of `syntax` only.
    explicit IndentStyles(int syntax);

    int syntax() const { return syntax_; }
    // The style of a head, or nullptr (Common Lisp looks it up in lower case).
    const IndentStyle* find(std::string_view head) const;
    // Sets the style of a head from its printed form; false when it cannot be read.
    bool set(std::string_view head, std::string_view printed);

    // A node of a list style: a number, nil, a keyword such as &body, a
    // rule's name, or a sublist of further nodes.
    struct Node {
        enum Kind : unsigned char { number, nil, keyword, symbol, sublist };
        Kind kind = nil;
        int32_t n = 0;              // number
        std::string word;           // keyword (with its &) or symbol
        std::vector<int32_t> items; // sublist: its nodes
    };
    const Node& node(int32_t i) const { return nodes_[static_cast<std::size_t>(i)]; }
    // Common Lisp's styles for defun and for heads named def..., and for
    // heads named with-, without- and do-.
    int32_t defun_node() const { return defun_node_; }
    int32_t with_node() const { return with_node_; }
    int32_t do_node() const { return do_node_; }     // do's first two arguments
    int32_t four_node() const { return four_node_; } // the number 4

  private:
    int syntax_;
    struct Named {
        std::string name;
        IndentStyle style;
    };
    std::vector<Named> styles_; // sorted by name
    std::vector<Node> nodes_;
    int32_t defun_node_ = -1;
    int32_t with_node_ = -1;
    int32_t do_node_ = -1;
    int32_t four_node_ = -1;
    void read_own(std::span<const std::string_view> lines);
    int32_t parse(std::string_view& s); // a node read from s, -1 when it is no style
};

// The column each line of [first, last) goes to, -1 for a line left as it
// stands (one that begins in a string or block comment, a blank line, a
// ";;;" comment). `from` is a line where no form, string or comment is open
// (0 is always one); lines before `first` keep their indentation. Existing
// tabs count to the next multiple of tab_width. One pass, linear in the text.
std::vector<int32_t> indent_columns(std::span<const std::string_view> lines,
                                    const IndentStyles& styles, int tab_width, int32_t first,
                                    int32_t last, int32_t from = 0);
// The column of every line of a whole text, as indent_columns gives them
// from line 0, by the styles of `syntax` and those the text declares (as
// IndentStyles(syntax, lines) reads them): the text is lexed once for both.
std::vector<int32_t> indent_text_columns(std::span<const std::string_view> lines, int syntax,
                                         int tab_width);
// The column one line goes to (for Tab and Enter), -1 when it is left.
int32_t indent_column(std::span<const std::string_view> lines, const IndentStyles& styles,
                      int tab_width, int32_t line, int32_t from = 0);
// The line with its leading blanks replaced by `column` spaces (-1: as it is).
std::string indented_line(std::string_view line, int32_t column);
