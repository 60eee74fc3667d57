#include "shell/indent_files.h"

#include "analysis/indent.h"
#include "analysis/syntax.h"
#include "shell/escape.h"
#include "shell/files.h"
#include "store/lines.h"
#include "store/save.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file's bytes as they are, in a buffer sized from the file and not
// cleared first.
struct WholeFile {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view text() const { return {data.get(), size}; }
};

// Reads the whole file, in one read when its size holds; false with errno
// set when it cannot.
bool read_file(const std::string& name, WholeFile& out) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    // A byte more than the size, to see the end: a file that grew, or one
    // with no size (a pipe), is read on to its end.
    std::size_t room = (st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0) + 1;
    out.data.reset(new char[room]);
    out.size = 0;
    for (;;) {
        if (out.size == room) {
            room *= 2;
            std::unique_ptr<char[]> more(new char[room]);
            std::memcpy(more.get(), out.data.get(), out.size);
            out.data = std::move(more);
        }
        const ssize_t got = ::read(fd, out.data.get() + out.size, room - out.size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return false;
        }
        if (got == 0) break;
        out.size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

// Hands the text re-indented to `put` in pieces, in order: the runs of lines
// that keep their bytes, and each line that changes.
template <typename Put>
void put_indented(std::string_view text, int syntax, int tab_width, Put put) {
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 32 + 1);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const std::vector<int32_t> columns =
        indent_text_columns({lines.data(), lines.size()}, syntax, tab_width);
    // `kept` is where the run of kept lines not yet put begins.
    std::size_t kept = 0;
    std::string changed;
    for (std::size_t i = 0; i < lines.size(); i++) {
        const std::string_view line = lines[i];
        // A line already at its column keeps its bytes, tabs and all.
        int32_t col = columns[i];
        if (col < 0) continue;
        int32_t now = 0;
        std::size_t b = 0;
        for (; b < line.size() && (line[b] == ' ' || line[b] == '\t'); b++)
            now = line[b] == '\t' ? (now / tab_width + 1) * tab_width : now + 1;
        if (now == col && (b == line.size() || (line[b] != '\f' && line[b] != '\r'))) continue;
        const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
        if (start > kept) put(text.substr(kept, start - kept));
        changed = indented_line(line, col);
        put(std::string_view(changed));
        kept = start + line.size();
    }
    if (kept < text.size()) put(text.substr(kept));
}

} // namespace

std::string indent_text(std::string_view text, int syntax, int tab_width) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    put_indented(text, syntax, tab_width, [&](std::string_view piece) { out.append(piece); });
    return out;
}

int indent_files(const std::vector<std::string>& files, int syntax, int tab_width, bool write) {
    int status = 0;
    for (const std::string& name : files) {
        WholeFile bytes;
        // Lines are measured in 32 bits: a longer one is refused before the read.
        if (fits_document(name) == ReadResult::line_too_long) {
            std::fprintf(stderr, "tessaly: %s: %s\n", escape_controls(name).c_str(),
                         limit_text(ReadResult::line_too_long).c_str());
            status = 2;
            continue;
        }
        if (!read_file(name, bytes)) {
            std::fprintf(stderr, "tessaly: %s: %s\n", escape_controls(name).c_str(),
                         std::strerror(errno));
            status = 2;
            continue;
        }
        const std::string_view text = bytes.text();
        // The syntax as --check and the editor take it: the name, else the first line.
        const int file_syntax =
            syntax >= 0
                ? syntax
                : syntax_for_file(name, text.data(),
                                  static_cast<int32_t>(std::min(text.find('\n'), text.size())));
        if (!write) {
            // Written as it comes, with no copy of the whole text.
            put_indented(text, file_syntax, tab_width, [](std::string_view piece) {
                std::fwrite(piece.data(), 1, piece.size(), stdout);
            });
            continue;
        }
        const std::string out = indent_text(text, file_syntax, tab_width);
        if (out == text) continue;
        // A file whose backup cannot be made is left as it is.
        SaveWay way;
        way.tilde_backup = file_syntax != syntax_classic; // as F2 backs the file up
        const int result = save_bytes(name, out, way);
        if (result != 0) {
            std::fprintf(stderr, "tessaly: %s: %s: %s\n", escape_controls(name).c_str(),
                         result == save_no_backup ? "no backup can be made" : "cannot be written",
                         escape_controls(way.why).c_str());
            if (status == 0) status = 1;
        }
    }
    if (std::fflush(stdout) != 0 && status == 0) status = 1;
    return status;
}
