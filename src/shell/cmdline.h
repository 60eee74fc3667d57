// The command line: options, the file to open and the place to open it at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A further file named, with the place given with its name (0: none).
struct OtherFile {
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
};

struct CommandLine {
    std::optional<std::string> file; // the file named; none for the empty document
    int32_t line = 0;                // the line to open at (0: not given; saturates when huge)
    int32_t column = 0;              // the column to open at (0: not given)
    bool mouse = true;               // --no-mouse clears it
    bool balanced = false;           // --balanced: balanced typing from the start
    int tab_width = 8;               // --tab-width N, 1 to 16
    bool help = false;               // --help
    bool version = false;            // --version
    bool check = false;              // --check: the batch check of every name given
    bool indent = false;             // --indent: each name given printed re-indented
    bool write = false;              // --write (with --indent): rewrite the files instead
    int syntax = -1;                 // --syntax NAME (-1: by each file's name)
    std::vector<std::string> names;  // every name given, as given (for --check, --indent)
    std::vector<OtherFile> others;   // the files named after the first, each opened too
    std::string error;               // why the command line is malformed (empty when it is not)
};

// Reads the arguments after the program's name. "+N" gives the line;
// "NAME:N" and "NAME:N:C" give the line and column when no file of the whole
// name exists, and so does either with a colon and anything after it (as
// messages print places: "NAME:N:C: what"); the first name is the file, the
// further ones (read the same way) are `others`, and all are kept in
// `names`; "--" ends the options. The last place given wins.
// "--syntax NAME" (or "--syntax=NAME") takes one of classic, elisp, cl,
// scheme, clojure.
CommandLine parse_command_line(int argc, const char* const* argv);
