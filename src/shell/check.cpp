#include "shell/check.h"

#include "analysis/nesting.h"
#include "analysis/syntax.h"
#include "shell/escape.h"
#include "shell/files.h"
#include "store/lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file into text; false with the reason in why when it
// cannot. Only a regular file is read: a FIFO would wait for a writer and a
// device such as /dev/zero never ends.
bool read_whole(const std::string& name, std::string& text, std::string& why) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return false;
    }
    text.clear();
    char buf[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        text.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

} // namespace

int32_t message_column(const char* text, int32_t index) {
    int32_t col = 0;
    for (int32_t i = 0; i < index; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A tab moves to the next multiple of 8: for "a\tb" and index 2, col goes 1, then 8, and
        // the result is 9.
        if (c == '\t')
            col = (col / 8 + 1) * 8;
        else if ((c & 0xC0) != 0x80)
            col++;
    }
    return col + 1;
}

int32_t message_index(const char* text, int32_t len, int32_t column) {
    int32_t col = 0; // from 0: where the character at i starts
    for (int32_t i = 0; i < len; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        const int32_t next = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
        if (column - 1 < next) return i;
        col = next;
    }
    return len;
}

namespace {

// Prints the problems the finder has ready, one line each, and takes them.
// `number` and `at` are a line and where it begins in text: the problems
// come in the order of the file, so the walk to each one's line goes on
// from the last.
struct Printer {
    const std::string& shown; // the file's name as it is printed
    const std::string& text;
    int32_t number = 1;
    std::size_t at = 0;

    void print(std::vector<Problem>& problems) {
        for (const Problem& p : problems) {
            for (; number < p.number; number++)
                at = text.find('\n', at) + 1;
            std::printf("%s:%d:%d: %s\n", shown.c_str(), static_cast<int>(p.number),
                        static_cast<int>(message_column(text.data() + at, p.index)),
                        problem_text(p).c_str());
        }
        problems.clear();
    }
};

} // namespace

int check_files(const std::vector<std::string>& files, int syntax) {
    int status = 0;
    std::string text;
    for (const std::string& name : files) {
        const std::string shown = escape_controls(name);
        std::string why;
        // Lines are measured in 32 bits: a longer one is refused before the read.
        if (fits_document(name) == ReadResult::line_too_long) {
            std::fprintf(stderr, "tessaly: %s: %s\n", shown.c_str(),
                         limit_text(ReadResult::line_too_long).c_str());
            status = 2;
            continue;
        }
        if (!read_whole(name, text, why)) {
            std::fprintf(stderr, "tessaly: %s: %s\n", shown.c_str(), why.c_str());
            status = 2;
            continue;
        }
        // A byte order mark is no part of line 1: columns count from after it.
        if (text.compare(0, utf8_bom_len, utf8_bom) == 0) text.erase(0, utf8_bom_len);
        const std::size_t first_end = std::min(text.find('\n'), text.size());
        ProblemFinder finder(
            syntax >= 0 ? syntax
                        : syntax_for_file(name, text.data(), static_cast<int32_t>(first_end)));
        Printer printer{shown, text};
        bool any = false;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            finder.line(text.data() + start, static_cast<int32_t>(end - start));
            any = any || !finder.ready.empty();
            printer.print(finder.ready);
            start = end + 1;
        }
        finder.finish();
        any = any || !finder.ready.empty();
        printer.print(finder.ready);
        if (any && status == 0) status = 1;
    }
    std::fflush(stdout);
    return status;
}
