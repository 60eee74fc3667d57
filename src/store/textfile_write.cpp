// The writing half of the text-file format: lines written back with their
// line ends, backup names, and the save that never leaves a half-written
// file behind.
#include "store/file_stamp.h"
#include "store/lines.h"
#include "store/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- Writing lines ----

// Writes n bytes; false on failure.
static bool put_bytes(std::FILE* f, const char* s, std::size_t n) {
    return n == 0 || std::fwrite(s, 1, n, f) == n;
}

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

bool put_document_bytes(const DocStore& d, PutBytes put, void* to) {
    const char* eol = d.crlf_file ? "\r\n" : "\n";
    const std::size_t eol_len = d.crlf_file ? 2 : 1;
    bool ok = !d.bom_file || put(to, utf8_bom, utf8_bom_len);
    for (Line* p = line_at(d, 1); p != nullptr && ok; p = next_line(d, p))
        ok = put(to, line_text(d, p), static_cast<std::size_t>(line_len(d, p))) &&
             put(to, eol, eol_len);
    return ok;
}

int write_file(const DocStore& d, const std::string& name) {
    if (name.empty() || line_at(d, 1) == nullptr) return -1;
    return write_through(name, [&d](std::FILE* f) {
        return put_document_bytes(
            d,
            [](void* to, const char* s, std::size_t n) {
                return put_bytes(static_cast<std::FILE*>(to), s, n);
            },
            f);
    });
}

// What a save writes: the block's bytes while save_bytes runs, else the lines of d.
static int write_content(const DocStore* d, const std::string& name, const std::string* bytes) {
    if (bytes == nullptr) return write_file(*d, name);
    return write_through(
        name, [bytes](std::FILE* f) { return put_bytes(f, bytes->data(), bytes->size()); });
}

// ---- Names and small helpers ----

int file_exists(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) return 0;
    std::fclose(f);
    return -1;
}

std::string backup_name(const std::string& name, bool tilde) {
    if (tilde) return name + "~";
    std::size_t slash = name.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find('.', base);
    return name.substr(0, dot == std::string::npos ? name.size() : dot) + ".bak";
}

// ---- Saving ----

void remove_dead_temps(const std::string& dir, const std::string& stem) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, stem.size(), stem) != 0) continue;
        const std::string rest = name.substr(stem.size()); // PID-XXXXXX
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash > 9 || rest.size() != dash + 7 ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(d);
}

namespace {

std::string dir_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    errno = ELOOP;
    return "";
}

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Closes fd, keeping the errno of a failure before it.
bool close_after(int fd, bool ok) {
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok) errno = error;
    return ok && closed;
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
    return close_after(fd, ok);
}

// Replaces the content of an existing file in place (same inode, links,
// mode and owner), synced.
bool put_in_place(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    return close_after(fd, write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0);
}

void sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Removes a file, keeping errno as it was.
void remove_quietly(const std::string& path) {
    const int error = errno;
    if (!path.empty()) ::unlink(path.c_str());
    errno = error;
}

// The mode and owner a file written in another's place takes over.
struct Keep {
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool owner; // try to set uid and gid
};

// A save's temporary files lie beside the file saved, named after it and
// after the process that saves it: ".tessaly-save-LEAF-PID-XXXXXX", LEAF
// being at most the first 200 bytes of the file's name. So the next save of
// that file can tell those a killed save left behind.
constexpr std::size_t temp_leaf_max = 200;

std::string temp_stem(const std::string& target) {
    std::string leaf = leaf_of(target);
    if (leaf.size() > temp_leaf_max) leaf.resize(temp_leaf_max);
    return ".tessaly-save-" + leaf + "-";
}

// Removes the temporary files beside target that a save of it left when it
// was killed.
void remove_stale_temps(const std::string& target) {
    remove_dead_temps(dir_of(target), temp_stem(target));
}

// Makes an empty file beside target (same directory, so it can be renamed
// over it or its backup) with the kept mode and owner. Empty, with errno
// set, when the directory takes no new file. The set-id bits carry over only
// with the owner.
std::string temp_beside(const std::string& target, const Keep& keep) {
    std::string name =
        dir_of(target) + "/" + temp_stem(target) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return "";
    bool owned = keep.owner && ::fchown(fd, keep.uid, keep.gid) == 0;
    ::fchmod(fd, (keep.mode & 0777) | (owned ? keep.mode & 07000 : 0));
    ::close(fd);
    return tmpl.data();
}

// Writes the bytes, synced, into a new file beside target. Returns the new
// file's name; empty, with errno set, when it could not be made whole.
std::string stage_copy(const std::string& target, const std::string& bytes, const Keep& keep) {
    std::string temp = temp_beside(target, keep);
    if (temp.empty()) return "";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ok = close_after(fd, ok);
    if (ok) return temp;
    remove_quietly(temp);
    return "";
}

// A second name for the backup as it is (a symbolic link as the link
// itself), so it can come back when the save fails; empty when there is none
// or it cannot be kept. Where no second link can be made, the backup is moved
// to that name.
std::string hold_backup(const std::string& target, const std::string& backup, const Keep& keep) {
    struct stat st;
    if (::lstat(backup.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "";
    std::string held = temp_beside(target, keep);
    if (held.empty()) return "";
    ::unlink(held.c_str());
    if (::link(backup.c_str(), held.c_str()) == 0 || ::rename(backup.c_str(), held.c_str()) == 0)
        return held;
    return "";
}

enum class Replaced { done, failed, no_temp, no_backup };

// Writes the document into a new file beside target and renames it into
// place, the old target becoming the backup (when backup is not empty).
// On failure target and backup are as they were, and errno says why.
Replaced replace_by_rename(const DocStore* d, const std::string& target, const std::string& backup,
                           const Keep& keep, const std::string* bytes) {
    std::string temp = temp_beside(target, keep);
    if (temp.empty()) return Replaced::no_temp;
    if (write_content(d, temp, bytes) != 0) {
        remove_quietly(temp);
        return Replaced::failed;
    }
    if (!backup.empty() && ::rename(target.c_str(), backup.c_str()) != 0) {
        remove_quietly(temp);
        return Replaced::no_backup;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (!backup.empty()) ::rename(backup.c_str(), target.c_str());
        ::unlink(temp.c_str());
        errno = error;
        return Replaced::failed;
    }
    sync_dir(dir_of(target));
    return Replaced::done;
}

// The user may write over an existing file. The owner's write bit is
// checked as well: a process with every right (root) passes access() on a
// file marked read-only, which must not be replaced behind its owner.
bool may_write(const std::string& path, const struct stat& st) {
    if ((st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

// Rewrites the file in place, so hard links keep sharing it. The old bytes
// go to the backup first, synced, so a save killed halfway leaves them
// there; the backup they replace is held under a second name until the
// write has succeeded, and comes back when the file could be put back as it
// was.
int save_in_place(const DocStore* d, const std::string& target, const std::string& backup,
                  const Keep& keep, const std::string* bytes) {
    std::string old;
    if (!read_all(target, old)) return -1;
    std::string held;
    bool made_backup = false;
    struct stat before;
    const bool had_backup = !backup.empty() && ::lstat(backup.c_str(), &before) == 0;
    if (!backup.empty()) {
        std::string staged = stage_copy(target, old, keep);
        if (staged.empty()) return save_no_backup;
        held = hold_backup(target, backup, keep);
        if (::rename(staged.c_str(), backup.c_str()) != 0) {
            const int error = errno;
            remove_quietly(staged);
            // A backup moved aside goes back; a second link of it just goes.
            if (!held.empty()) ::rename(held.c_str(), backup.c_str());
            remove_quietly(held);
            errno = error;
            return save_no_backup;
        }
        sync_dir(dir_of(backup));
        made_backup = true;
    }
    if (write_content(d, target, bytes) == 0) {
        remove_quietly(held);
        return 0;
    }
    const int error = errno;
    std::string now;
    const bool intact = put_in_place(target, old) || (read_all(target, now) && now == old);
    if (intact && !held.empty())
        ::rename(held.c_str(), backup.c_str());
    else if (intact && made_backup && !had_backup)
        ::unlink(backup.c_str()); // there was none before
    else
        remove_quietly(held);
    errno = error;
    return -1;
}

// Saves over an existing regular file.
int save_over(const DocStore* d, const std::string& target, const struct stat& st,
              const SaveWay& way, const std::string* bytes) {
    if (!may_write(target, st)) return -1;
    std::string backup = way.without_backup ? "" : backup_name(target, way.tilde_backup);
    if (backup == target) backup.clear(); // x.bak: no backup of itself
    const Keep keep{st.st_mode, st.st_uid, st.st_gid, true};
    if (st.st_nlink == 1) {
        Replaced r = replace_by_rename(d, target, backup, keep, bytes);
        if (r == Replaced::done) return 0;
        if (r == Replaced::failed) return -1;
        if (r == Replaced::no_backup) return save_no_backup;
    }
    return save_in_place(d, target, backup, keep, bytes);
}

// Saves `bytes` when not null, else the document's lines.
int save_target(const DocStore* d, const std::string& name, const SaveWay& way, std::string& why,
                const std::string* bytes) {
    // Bytes given to save_bytes need no document.
    if (name.empty() || (bytes == nullptr && line_at(*d, 1) == nullptr)) {
        why = std::strerror(ENOENT);
        return -1;
    }
    errno = 0;
    std::string target = follow_links(name);
    if (target.empty()) return -1;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        // A directory, device, FIFO or socket is never renamed or written.
        if (S_ISDIR(st.st_mode)) errno = EISDIR;
        if (!S_ISREG(st.st_mode)) {
            why = errno == EISDIR ? std::strerror(EISDIR) : "not a regular file";
            return -1;
        }
        remove_stale_temps(target);
        return save_over(d, target, st, way, bytes);
    }
    if (errno != ENOENT) return -1;
    remove_stale_temps(target);
    mode_t mask = ::umask(0);
    ::umask(mask);
    const Keep fresh{static_cast<mode_t>(0666 & ~mask), 0, 0, false};
    return replace_by_rename(d, target, "", fresh, bytes) == Replaced::done ? 0 : -1;
}

// save_target, with the reason of a failure in way.why.
int save_with_reason(const DocStore* d, const std::string& name, SaveWay& way,
                     const std::string* bytes) {
    way.why.clear();
    int result = save_target(d, name, way, way.why, bytes);
    if (result != 0 && way.why.empty()) way.why = std::strerror(errno != 0 ? errno : EIO);
    return result;
}

} // namespace

int save_document(DocStore& d, const std::string& name, SaveWay& way) {
    const int result = save_with_reason(&d, name, way, nullptr);
    if (result == 0) d.disk.stamp = stamp_file(name);
    return result;
}

int save_document(DocStore& d, const std::string& name) {
    SaveWay way;
    return save_document(d, name, way);
}

int save_bytes(const std::string& name, const std::string& bytes, SaveWay& way) {
    return save_with_reason(nullptr, name, way, &bytes);
}

int save_bytes(const std::string& name, const std::string& bytes) {
    SaveWay way;
    return save_bytes(name, bytes, way);
}
