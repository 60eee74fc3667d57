// The command line: options, +N, NAME:N and NAME:N:C, and malformed numbers.
#include "shell/cmdline.h"
#include "support/editor.h"

#include <vector>

using namespace testing_support;

namespace {

// Puts a program name in slot 0, as main receives it, so the first of args is argv[1]. The
// pointers lead into args, which is gone by the time a test looks at the result, so the
// CommandLine has to hold its own copies of the text.
CommandLine parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"tessaly"};
    // By reference: c_str() of a per-iteration copy would dangle once the loop moved on.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // Unlike main's argv, this one has no null pointer after the last argument, so the parser must
    // stop by the count.
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, FileAndPlace) {
    std::string colon_file = write_temp("odd:12", "");
    std::string colon_file_colon = write_temp("odd:3:", "");
    // Never created, so its ":4" is still split off as a line when no such file exists.
    std::string missing = temp_path("gone.el");
    const struct {
        std::vector<std::string> args;
        const char* file; // null: no file
        // Zero means none was given, and "+0" gives the same; a number too large for int32_t
        // becomes 2147483647.
        int32_t line, column;
    } cases[] = {
        {{}, nullptr, 0, 0},
        {{"f.el"}, "f.el", 0, 0},
        {{"+12", "f.el"}, "f.el", 12, 0},
        {{"f.el", "+12"}, "f.el", 12, 0},
        {{"f.el:7"}, "f.el", 7, 0},
        {{"f.el:7:3"}, "f.el", 7, 3},
        {{"+2", "f.el:7:3"}, "f.el", 7, 3}, // the last place given wins
        {{"f.el:7:3", "+2"}, "f.el", 2, 0},
        {{missing + ":4"}, missing.c_str(), 4, 0},
        {{colon_file}, colon_file.c_str(), 0, 0},        // a file of the whole name exists
        {{colon_file + ":5"}, colon_file.c_str(), 5, 0}, // the longest name that exists
        {{colon_file + ":5:6"}, colon_file.c_str(), 5, 6},
        {{"f.el:x"}, "f.el:x", 0, 0}, // not a number: part of the name
        // A colon after the place, and what follows it, as --check, compilers
        // and grep -n print them.
        {{"f.el:7:3:"}, "f.el", 7, 3},
        {{"f.el:7:"}, "f.el", 7, 0},
        {{"f.el:3:5: wrong closer ')' for '['"}, "f.el", 3, 5},
        {{"f.el:3:x"}, "f.el", 3, 0},
        {{"f.el:12:(defun f (x) 1:2)"}, "f.el", 12, 0},
        {{"d:x/f.el:4:2:"}, "d:x/f.el", 4, 2},
        {{colon_file + ":5:6:"}, colon_file.c_str(), 5, 6},
        {{colon_file + ":"}, colon_file.c_str(), 0, 0},
        {{colon_file_colon}, colon_file_colon.c_str(), 0, 0}, // the whole name exists
        {{"a:1:2:3"}, "a:1", 2, 3},
        {{":5"}, ":5", 0, 0},
        {{"f.el:"}, "f.el:", 0, 0},
        {{"+0", "f.el"}, "f.el", 0, 0},
        {{"+99999999999999999999", "f.el"}, "f.el", 2147483647, 0}, // past any end
        {{"a.el", "b.el:3"}, "a.el", 0, 0},                         // further names are ignored
        {{"--", "-f.el"}, "-f.el", 0, 0},
        {{"--", "+3"}, "+3", 0, 0},
        {{"-"}, "-", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandLine cl = parse(c.args);
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.file.has_value(), c.file != nullptr);
        // The check above does not stop the test when it fails, so both sides are tested before
        // either is dereferenced.
        if (cl.file && c.file) {
            EXPECT_EQ(*cl.file, c.file);
        }
        EXPECT_EQ(cl.line, c.line);
        EXPECT_EQ(cl.column, c.column);
    }
}

TEST(CommandLine, Options) {
    CommandLine cl = parse({"--no-mouse", "f.el"});
    EXPECT_FALSE(cl.mouse);
    EXPECT_TRUE(parse({"f.el"}).mouse);
    // Options are recognised after a file name too.
    EXPECT_TRUE(parse({"f.el", "--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_EQ(parse({"f.el"}).tab_width, 8);
    EXPECT_EQ(parse({"--tab-width", "4", "f.el"}).tab_width, 4);
    EXPECT_EQ(parse({"--tab-width=16", "f.el"}).tab_width, 16);
    // The width given as a separate argument is used up by the option, so "1" does not become the
    // file.
    EXPECT_EQ(*parse({"--tab-width", "1", "f.el"}).file, "f.el");
}

TEST(CommandLine, MalformedArgumentsAreErrors) {
    const struct {
        std::vector<std::string> args;
        // Compared with the whole message, including the argument it quotes.
        const char* says;
    } cases[] = {
        {{"+", "f.el"}, "malformed line number in '+'"},
        {{"+12x", "f.el"}, "malformed line number in '+12x'"},
        {{"+-3", "f.el"}, "malformed line number in '+-3'"},
        {{"+ 3", "f.el"}, "malformed line number in '+ 3'"},
        {{"f.el", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--tab-width", "0", "f.el"}, "--tab-width takes a number from 1 to 16"},
        {{"--tab-width=17"}, "--tab-width takes a number from 1 to 16"},
        {{"--tab-width"}, "--tab-width takes a number from 1 to 16"},
        {{"-x"}, "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(parse(c.args).error, c.says);
    }
}

} // namespace
