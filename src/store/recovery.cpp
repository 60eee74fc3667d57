// The recovery file: its name, its header and text, the child process that
// writes it and the reading that checks it.
#include "store/recovery.h"
#include "store/save.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ---- The checksum ----

namespace {

// One word into the sum: each step is a bijection of h for a given word, so
// a changed word always gives another sum.
uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    return h ^ (h >> 32);
}

uint64_t sum_of(const std::string& s) {
    TextSum sum;
    sum.add(s.data(), s.size());
    return sum.value();
}

} // namespace

void TextSum::add(const char* s, std::size_t n) {
    std::size_t filled = count % 8;
    count += n;
    while (filled != 0 && n > 0) { // the word begun by the last piece
        tail |= uint64_t{static_cast<unsigned char>(*s++)} << (8 * filled);
        n--;
        if (++filled == 8) {
            h = mix(h, tail);
            tail = 0;
            filled = 0;
        }
    }
    for (; n >= 8; s += 8, n -= 8) {
        uint64_t w = 0;
        for (int i = 0; i < 8; i++) // little-endian on every machine
            w |= uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
        h = mix(h, w);
    }
    for (std::size_t i = 0; i < n; i++)
        tail |= uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
}

uint64_t TextSum::value() const {
    return mix(mix(h, tail), count);
}

// ---- Names ----

namespace {

// Room a name needs after it for the temporary file beside it: "-", a
// process id and "-XXXXXX".
constexpr std::size_t temp_room = 20;
constexpr std::size_t cut_leaf = 180;

// The folder and leaf of a name: "." and the name when it has no slash.
std::pair<std::string, std::string> split_name(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", name};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A recovery leaf that fits a folder: cut, with a hash of the full name,
// when the whole would be too long.
std::string fitting(const std::string& stem, const std::string& full) {
    if (stem.size() + 4 + temp_room <= NAME_MAX) return stem + ".tsr";
    return stem.substr(0, cut_leaf) + "-" + hex16(sum_of(full)) + ".tsr";
}

std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

std::string joined(const std::string& dir, const std::string& leaf) {
    return dir == "/" ? "/" + leaf : dir + "/" + leaf;
}

std::string beside_path(const std::string& full) {
    const auto [dir, leaf] = split_name(full);
    return joined(dir, fitting("." + leaf, full));
}

// In the home directory: the full name with "%" and "/" written as %25 and
// %2F, which no two names share.
std::string home_path_of_full(const std::string& full) {
    std::string stem = ".";
    for (char c : full)
        stem += c == '%' ? "%25" : c == '/' ? "%2F" : std::string(1, c);
    return joined(home_dir(), fitting(stem, full));
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string full_name(const std::string& name) {
    auto [dir, leaf] = split_name(name);
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
        dir = real;
        std::free(real);
    } else if (dir[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (::getcwd(cwd.data(), cwd.size()) != nullptr)
            dir = dir == "." ? cwd.data() : joined(cwd.data(), dir);
    }
    return joined(dir, leaf);
}

std::string recovery_path(const std::string& doc_name) {
    const std::string full = full_name(doc_name);
    const std::string dir = split_name(full).first;
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return beside_path(full);
    return home_path_of_full(full);
}

std::string home_recovery_path(const std::string& doc_name) {
    return home_path_of_full(full_name(doc_name));
}

std::string find_recovery(const std::string& doc_name) {
    const std::string full = full_name(doc_name);
    for (const std::string& path : {beside_path(full), home_path_of_full(full)})
        if (exists(path)) return path;
    return "";
}

// ---- The file's contents ----

// The header: a magic line, then one line a field, numbers of a fixed width
// (the header written before the text has the size of the one written
// after it), names with their length before them, and an empty line.
namespace {

constexpr char magic[] = "TESSALY RECOVERY 1\n";

std::string header(const Recovered& r, uint64_t bytes, uint64_t sum) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "pid %020lld\ntime %020lld\nbytes %020llu\nsum %s\n",
                  static_cast<long long>(r.pid), static_cast<long long>(r.written),
                  static_cast<unsigned long long>(bytes), hex16(sum).c_str());
    std::string out = std::string(magic) + numbers;
    for (const auto& [key, value] : {std::pair{"host", &r.host}, std::pair{"name", &r.name}}) {
        char count[48];
        std::snprintf(count, sizeof count, "%s %zu ", key, value->size());
        out += count + *value + "\n";
    }
    return out + "\n";
}

// Reads the header's fields in order; ok turns false at the first that is
// not as written.
struct HeaderReader {
    const std::string& s;
    std::size_t at = 0;
    bool ok = true;

    void expect(const std::string& word) {
        ok = ok && s.compare(at, word.size(), word) == 0;
        if (ok) at += word.size();
    }
    uint64_t number(std::size_t width, int base) {
        ok = ok && s.size() - at >= width;
        uint64_t v = 0;
        for (std::size_t i = 0; i < width && ok; i++) {
            const char c = s[at + i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
            ok = d < base;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        }
        at += ok ? width : 0;
        return v;
    }
    // A length, a space and that many bytes.
    std::string counted() {
        std::size_t n = 0, digits = 0;
        for (; ok && at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 9; at++, digits++)
            n = n * 10 + static_cast<std::size_t>(s[at] - '0');
        ok = ok && digits > 0;
        expect(" ");
        ok = ok && s.size() - at >= n;
        if (!ok) return "";
        at += n;
        return s.substr(at - n, n);
    }
};

// Reads the whole file; false with errno set when it cannot.
bool read_whole(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok && errno == 0) errno = EINVAL;
    if (ok) out.resize(static_cast<std::size_t>(st.st_size));
    for (std::size_t got = 0; ok && got < out.size();) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

} // namespace

std::string recovery_bytes(const Recovered& r) {
    return header(r, r.text.size(), sum_of(r.text)) + r.text;
}

RecoveryRead read_recovery(const std::string& path, Recovered& out) {
    std::string all;
    errno = 0;
    if (!read_whole(path, all))
        return errno == ENOENT ? RecoveryRead::missing : RecoveryRead::unreadable;
    HeaderReader in{all};
    Recovered r;
    in.expect(magic);
    in.expect("pid ");
    r.pid = static_cast<int64_t>(in.number(20, 10));
    in.expect("\ntime ");
    r.written = static_cast<time_t>(in.number(20, 10));
    in.expect("\nbytes ");
    const uint64_t bytes = in.number(20, 10);
    in.expect("\nsum ");
    const uint64_t sum = in.number(16, 16);
    in.expect("\nhost ");
    r.host = in.counted();
    in.expect("\nname ");
    r.name = in.counted();
    in.expect("\n\n");
    if (!in.ok || all.size() - in.at != bytes) return RecoveryRead::damaged;
    r.text = all.substr(in.at);
    if (sum_of(r.text) != sum) return RecoveryRead::damaged;
    out = std::move(r);
    return RecoveryRead::ok;
}

bool recovery_owner_running(const Recovered& r) {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || r.host != host) return false;
    if (r.pid <= 0 || r.pid > INT_MAX) return false;
    return ::kill(static_cast<pid_t>(r.pid), 0) == 0 || errno == EPERM;
}

// ---- The writing child ----

namespace {

// What the child's exit status says of a failure: the errno, which fits.
int exit_code(int error) {
    return error > 0 && error < 256 ? error : EIO;
}

// The child neither answers the terminal's signals (a hang-up lets it finish
// its write) nor the editor's handlers (a crash of it must not touch the
// terminal). It yields the processor to the editor.
void child_settings() {
    ::setpriority(PRIO_PROCESS, 0, 10);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGPIPE})
        std::signal(sig, SIG_IGN);
    for (int sig : {SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGCONT})
        std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

struct SummedStream {
    std::FILE* f;
    TextSum sum;
};

bool put_summed(void* to, const char* s, std::size_t n) {
    auto* out = static_cast<SummedStream*>(to);
    out->sum.add(s, n);
    return n == 0 || std::fwrite(s, 1, n, out->f) == n;
}

// Writes the header and the document's text into fd, then the header again
// with the count and sum, synced. 0, or the errno of the first failure.
int write_recovery_to(const DocStore& d, int fd, const Recovered& head) {
    std::vector<char> buffer(1 << 20);
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        ::close(fd);
        return errno;
    }
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    SummedStream out{f, {}};
    const std::string before = header(head, 0, 0);
    errno = 0;
    bool ok = std::fwrite(before.data(), 1, before.size(), f) == before.size() &&
              put_document_bytes(d, put_summed, &out) && std::fflush(f) == 0;
    const std::string after = header(head, out.sum.count, out.sum.value());
    ok = ok && ::pwrite(fd, after.data(), after.size(), 0) == static_cast<ssize_t>(after.size());
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno != 0 ? errno : EIO;
    if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

[[noreturn]] void write_in_child(const DocStore& d, const std::string& path, Recovered& head) {
    child_settings();
    const auto [dir, leaf] = split_name(path);
    remove_dead_temps(dir, leaf + "-");
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    head.host = host;
    head.written = std::time(nullptr);
    std::string temp = path + "-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) ::_exit(exit_code(errno));
    int error = write_recovery_to(d, fd, head);
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        ::_exit(exit_code(error));
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) ::fsync(dfd);
    ::_exit(0);
}

// The ended child's status into the writer.
RecoveryState ended(RecoveryWriter& w, int status) {
    w.child = -1;
    w.failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!w.failed)
        w.why.clear();
    else if (WIFEXITED(status))
        w.why = std::strerror(WEXITSTATUS(status));
    else
        w.why = std::string("stopped by ") + strsignal(WTERMSIG(status));
    return w.failed ? RecoveryState::failed : RecoveryState::written;
}

RecoveryState reap(RecoveryWriter& w, int options) {
    if (w.child <= 0) return RecoveryState::idle;
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(w.child, &status, options);
    while (got < 0 && errno == EINTR);
    if (got == 0) return RecoveryState::writing;
    if (got < 0) { // not ours any more: someone else reaped it
        w.child = -1;
        w.failed = true;
        w.why = std::strerror(errno);
        return RecoveryState::failed;
    }
    return ended(w, status);
}

} // namespace

bool start_recovery_write(const DocStore& d, RecoveryWriter& w, const std::string& doc_name) {
    if (reap(w, WNOHANG) == RecoveryState::writing) return false;
    const std::string path = recovery_path(doc_name);
    Recovered head;
    head.name = full_name(doc_name);
    head.pid = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        w.failed = true;
        w.why = std::strerror(errno);
        return false;
    }
    if (pid == 0) write_in_child(d, path, head);
    w.child = pid;
    w.path = path;
    return true;
}

RecoveryState poll_recovery_write(RecoveryWriter& w) {
    return reap(w, WNOHANG);
}

RecoveryState wait_recovery_write(RecoveryWriter& w) {
    return reap(w, 0);
}

void delete_recovery(RecoveryWriter& w, const std::string& doc_name) {
    if (w.child > 0) {
        ::kill(w.child, SIGKILL);
        wait_recovery_write(w);
        w.failed = false;
        w.why.clear();
    }
    const std::string full = full_name(doc_name);
    for (const std::string& path : {w.path, beside_path(full), home_path_of_full(full)}) {
        if (path.empty()) continue;
        const auto [dir, leaf] = split_name(path);
        ::unlink(path.c_str());
        remove_dead_temps(dir, leaf + "-");
    }
    w.path.clear();
}
