// The command line: options, the file name, and a line and column to open at.
#include "shell/cmdline.h"

#include "analysis/syntax.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Decimal digits only; a value too large for a line number saturates, so it
// counts as past the end. False for an empty or non-digit text.
bool parse_number(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool path_exists(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0;
}

// Cuts the last ":N" off name into number; false when it does not end so.
bool cut_number(std::string_view& name, int32_t& number) {
    size_t colon = name.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!parse_number(name.substr(colon + 1), number)) return false;
    name = name.substr(0, colon);
    return true;
}

// Reads "NAME:N" or "NAME:N:C" when no file of the whole name exists. A
// name that exists is taken before one that does not: "a:1:2" opens "a:1"
// at line 2 when "a:1" exists, else "a" at line 1, column 2. Returns false
// when the text carries no place.
bool split_whole(std::string_view arg, CommandLine& cl) {
    std::string_view one = arg, two;
    int32_t last = 0, before = 0;
    if (!cut_number(one, last)) return false;
    two = one;
    bool has_two = cut_number(two, before);
    if (has_two && !path_exists(std::string(one).c_str())) {
        cl.file = std::string(two);
        cl.line = before;
        cl.column = last;
    } else {
        cl.file = std::string(one);
        cl.line = last;
        cl.column = 0;
    }
    return true;
}

// The place a message such as "NAME:N:C: what" begins with: its text up
// to the colon after the first ":N", or after the ":C" that follows it; ""
// when there is none.
std::string_view leading_place(std::string_view arg) {
    for (size_t colon = arg.find(':', 1); colon != std::string_view::npos;
         colon = arg.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < arg.size() && arg[end] >= '0' && arg[end] <= '9')
            end++;
        if (end == colon + 1 || end == arg.size() || arg[end] != ':') continue;
        // ":N:" found; a column may follow it, with its own colon or at the end.
        size_t column = end + 1;
        while (column < arg.size() && arg[column] >= '0' && arg[column] <= '9')
            column++;
        if (column > end + 1 && (column == arg.size() || arg[column] == ':')) end = column;
        return arg.substr(0, end);
    }
    return {};
}

// The name with its place, when no file of the whole name exists: "NAME:N"
// and "NAME:N:C", or either followed by a colon and anything (the colon
// that --check, compilers and grep -n print after a place, and what they
// print after it). Among the texts before a colon, the last that names a
// file that exists, alone or with its place, is taken; else the first place.
// Returns false when the argument carries no place.
bool split_place(const char* arg, CommandLine& cl) {
    if (path_exists(arg)) return false;
    if (split_whole(arg, cl)) return true;
    const std::string_view whole = arg;
    bool found = false;
    for (size_t colon = whole.find(':', 1); colon != std::string_view::npos;
         colon = whole.find(':', colon + 1)) {
        const std::string_view before = whole.substr(0, colon);
        CommandLine read;
        if (path_exists(std::string(before).c_str()))
            read.file = std::string(before);
        else if (!split_whole(before, read) || !path_exists(read.file->c_str()))
            continue;
        cl.file = read.file;
        cl.line = read.line;
        cl.column = read.column;
        found = true;
    }
    if (found) return true;
    const std::string_view place = leading_place(whole);
    return !place.empty() && split_whole(place, cl);
}

} // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine cl;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(arg, "--help") == 0) {
            cl.help = true;
        } else if (options && std::strcmp(arg, "--version") == 0) {
            cl.version = true;
        } else if (options && std::strcmp(arg, "--no-mouse") == 0) {
            cl.mouse = false;
        } else if (options && std::strcmp(arg, "--balanced") == 0) {
            cl.balanced = true;
        } else if (options && std::strcmp(arg, "--check") == 0) {
            cl.check = true;
        } else if (options && std::strcmp(arg, "--indent") == 0) {
            cl.indent = true;
        } else if (options && std::strcmp(arg, "--write") == 0) {
            cl.write = true;
        } else if (options &&
                   (std::strcmp(arg, "--syntax") == 0 || std::strncmp(arg, "--syntax=", 9) == 0)) {
            const char* word = arg[8] == '=' ? arg + 9 : i + 1 < argc ? argv[++i] : "";
            cl.syntax = syntax_by_word(word);
            if (cl.syntax < 0) {
                cl.error = std::string("unknown syntax '") + word +
                           "' (classic, elisp, cl, scheme or clojure)";
                return cl;
            }
        } else if (options && (std::strcmp(arg, "--tab-width") == 0 ||
                               std::strncmp(arg, "--tab-width=", 12) == 0)) {
            const char* value = arg[11] == '=' ? arg + 12 : i + 1 < argc ? argv[++i] : "";
            int32_t n = 0;
            if (!parse_number(value, n) || n < 1 || n > 16) {
                cl.error = "--tab-width takes a number from 1 to 16";
                return cl;
            }
            cl.tab_width = n;
        } else if (options && arg[0] == '+') {
            if (!parse_number(arg + 1, cl.line)) {
                cl.error = std::string("malformed line number in '") + arg + "'";
                return cl;
            }
            cl.column = 0;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            cl.error = std::string("unknown option '") + arg + "'";
            return cl;
        } else {
            cl.names.emplace_back(arg);
            if (!cl.file) {
                if (!split_place(arg, cl)) cl.file = arg;
            } else {
                CommandLine other;
                if (!split_place(arg, other)) other.file = arg;
                cl.others.push_back(OtherFile{*other.file, other.line, other.column});
            }
        }
    }
    return cl;
}
