// The writing half of the text-file format: lines written back with their
// line ends, backup names, and the save that never leaves a half-written
// file behind.
#include "store/lines.h"
#include "store/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- Writing lines ----

// Writes n bytes; false on failure.
static bool put_bytes(std::FILE* f, const char* s, std::size_t n) {
    return n == 0 || std::fwrite(s, 1, n, f) == n;
}

// The bytes a save writes instead of the document's lines (a block), or null.
static const std::string* saving_bytes = nullptr;

// Opens name for writing, has `body` write into it, then flushes, syncs and
// closes it. 0 when every step succeeded; else -1 with errno set by the
// first step that failed.
template <class Body> static int write_through(const std::string& name, Body body) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return -1;
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) error = errno != 0 ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(body(f));
    ok = step(std::fflush(f) == 0) && ok;
    // A special file (a terminal, /dev/null) cannot be synced; that is no failure.
    if (ok && ::fsync(fileno(f)) != 0 && errno != EINVAL) ok = step(false);
    ok = step(std::fclose(f) == 0) && ok;
    if (ok) return 0;
    errno = error;
    return -1;
}

int write_file(const std::string& name) {
    if (name.empty() || line_at(1) == nullptr) return -1;
    return write_through(name, [](std::FILE* f) {
        const char* eol = crlf_file ? "\r\n" : "\n";
        const std::size_t eol_len = crlf_file ? 2 : 1;
        bool ok = !bom_file || put_bytes(f, utf8_bom, utf8_bom_len);
        for (Line* p = line_at(1); p != nullptr && ok; p = next_line(p))
            ok = put_bytes(f, line_text(p), static_cast<std::size_t>(line_len(p))) &&
                 put_bytes(f, eol, eol_len);
        return ok;
    });
}

// What a save writes: the block's bytes while save_bytes runs, else the lines.
static int write_content(const std::string& name) {
    if (saving_bytes == nullptr) return write_file(name);
    return write_through(name, [](std::FILE* f) {
        return put_bytes(f, saving_bytes->data(), saving_bytes->size());
    });
}

// ---- Names and small helpers ----

int file_exists(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) return 0;
    std::fclose(f);
    return -1;
}

std::string backup_name(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find('.', base);
    return name.substr(0, dot == std::string::npos ? name.size() : dot) + ".bak";
}

// ---- Saving ----

namespace {

std::string dir_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to with symbolic links followed; a link to a file
// not made yet leads to that file's name. Empty when the links loop.
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size) + 256);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return "";
        std::string to(buf.data(), static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : dir_of(path) + "/" + to;
    }
    return "";
}

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool read_all(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

// Replaces the content of an existing file in place (same inode, links,
// mode and owner), synced.
bool put_in_place(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode and owner a file written in another's place takes over.
struct Keep {
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool owner; // try to set uid and gid
};

// Makes an empty file beside path (same directory, so it can be renamed
// over it) with the kept mode and owner. Empty when the directory takes no
// new file. The set-id bits carry over only with the owner.
std::string temp_beside(const std::string& path, const Keep& keep) {
    std::string name = dir_of(path) + "/.tessaly-save-XXXXXX";
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return "";
    bool owned = keep.owner && ::fchown(fd, keep.uid, keep.gid) == 0;
    ::fchmod(fd, (keep.mode & 0777) | (owned ? keep.mode & 07000 : 0));
    ::close(fd);
    return tmpl.data();
}

// Writes the bytes, synced, into a new file beside `to` that may later take
// its name. Returns the new file's name; empty when it could not be made.
std::string stage_copy(const std::string& to, const std::string& bytes, const Keep& keep) {
    std::string temp = temp_beside(to, keep);
    if (temp.empty()) return "";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) return temp;
    ::unlink(temp.c_str());
    return "";
}

// The staged file takes the name `to`, or goes when that fails.
void rename_staged(const std::string& staged, const std::string& to) {
    if (!staged.empty() && ::rename(staged.c_str(), to.c_str()) != 0) ::unlink(staged.c_str());
}

enum class Replaced { done, failed, no_temp };

// Writes the document into a new file beside target and renames it into
// place, the old target becoming the backup (when backup is not empty).
// On failure target and backup are as they were.
Replaced replace_by_rename(const std::string& target, const std::string& backup, const Keep& keep) {
    std::string temp = temp_beside(target, keep);
    if (temp.empty()) return Replaced::no_temp;
    if (write_content(temp) != 0) {
        ::unlink(temp.c_str());
        return Replaced::failed;
    }
    bool backed_up = !backup.empty() && ::rename(target.c_str(), backup.c_str()) == 0;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        if (backed_up) ::rename(backup.c_str(), target.c_str());
        ::unlink(temp.c_str());
        return Replaced::failed;
    }
    sync_dir(dir_of(target));
    return Replaced::done;
}

// The user may write over an existing file. The owner's write bit is
// checked as well: a process with every right (root) passes access() on a
// file marked read-only, which must not be replaced behind its owner.
bool may_write(const std::string& path, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// Saves over an existing regular file.
int save_over(const std::string& target, const struct stat& st) {
    if (!may_write(target, st)) return -1;
    std::string backup = backup_name(target);
    if (backup == target) backup.clear(); // x.bak: no backup of itself
    const Keep keep{st.st_mode, st.st_uid, st.st_gid, true};
    if (st.st_nlink == 1 && !backup.empty()) {
        Replaced r = replace_by_rename(target, backup, keep);
        if (r != Replaced::no_temp) return r == Replaced::done ? 0 : -1;
    }
    // Written in place: hard links keep sharing the file. The old bytes are
    // held so a failed write can put them back, and their backup copy
    // replaces the previous backup only once the write has succeeded, or
    // when the old bytes are no longer in the file.
    std::string old;
    if (!read_all(target, old)) return -1;
    std::string staged = backup.empty() ? "" : stage_copy(backup, old, keep);
    if (write_content(target) == 0) {
        rename_staged(staged, backup);
        return 0;
    }
    std::string now;
    bool intact = put_in_place(target, old) || (read_all(target, now) && now == old);
    if (intact && !staged.empty())
        ::unlink(staged.c_str());
    else
        rename_staged(staged, backup);
    return -1;
}

} // namespace

int save_bytes(const std::string& name, const std::string& bytes) {
    saving_bytes = &bytes;
    int result = save_document(name);
    saving_bytes = nullptr;
    return result;
}

int save_document(const std::string& name) {
    if (name.empty() || line_at(1) == nullptr) return -1;
    std::string target = follow_links(name);
    if (target.empty()) return -1;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        // A directory, device, FIFO or socket is never renamed or written.
        return S_ISREG(st.st_mode) ? save_over(target, st) : -1;
    }
    if (errno != ENOENT) return -1;
    mode_t mask = ::umask(0);
    ::umask(mask);
    const Keep fresh{static_cast<mode_t>(0666 & ~mask), 0, 0, false};
    return replace_by_rename(target, "", fresh) == Replaced::done ? 0 : -1;
}
