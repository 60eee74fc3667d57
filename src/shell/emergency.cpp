// Emergency save on hang-up and termination.
#include "shell/emergency.h"

#include "console/console.h"
#include "shell/documents.h"
#include "shell/escape.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Tried names per directory before giving up.
constexpr int max_tries = 1000;
// Longest base name taken into the home directory: a name too long for the
// document's directory would be too long there as well.
constexpr std::size_t max_home_leaf = 200;

std::string numbered(std::string base, int n) {
    base += ".save";
    if (n > 0) base += "." + std::to_string(n);
    return base;
}

std::string document_or_noname(const std::string& document) {
    return document.empty() ? std::string("noname.lsp") : document;
}

std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// Creates the first free name of the series exclusively (mode 0600: the
// copy may hold private text). Returns the name, or "" with errno set by
// the last attempt.
template <typename NameOf> std::string create_fresh(NameOf name_of) {
    for (int n = 0; n < max_tries; n++) {
        std::string name = name_of(n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return "";
    }
    errno = EEXIST;
    return "";
}

} // namespace

std::string emergency_name(const std::string& document, int n) {
    return numbered(document_or_noname(document), n);
}

std::string emergency_home_name(const std::string& document, int n) {
    std::string doc = document_or_noname(document);
    std::size_t slash = doc.rfind('/');
    std::string leaf = slash == std::string::npos ? doc : doc.substr(slash + 1);
    if (leaf.size() > max_home_leaf) leaf.resize(max_home_leaf);
    return numbered(home_directory() + "/" + leaf, n);
}

namespace {

// Writes the document to the first free name of the series. A copy that
// could not be written whole is removed, so no empty or partial copy stays.
// Returns the name, or "" with the name tried and the system's reason
// added to why.
template <typename NameOf> std::string write_fresh(NameOf name_of, std::string& why) {
    std::string path = create_fresh(name_of);
    if (!path.empty() && write_file(path) == 0) return path;
    const int error = errno;
    if (!path.empty()) ::unlink(path.c_str());
    why += (why.empty() ? "" : "; ") + (path.empty() ? name_of(0) : path) + ": " +
           std::strerror(error);
    return "";
}

} // namespace

std::string emergency_save(std::string& why) {
    if (cur_store().line_count == 0) {
        why = "no document in memory";
        return "";
    }
    finish_load(); // a whole file is saved, even while its last lines wait to be made
    why.clear();
    std::string path =
        write_fresh([](int n) { return emergency_name(cur_store().file_name, n); }, why);
    if (path.empty() && !home_directory().empty())
        path =
            write_fresh([](int n) { return emergency_home_name(cur_store().file_name, n); }, why);
    return path;
}

std::string emergency_notice() {
    // Every document with unsaved changes gets its own copy and its line.
    Editor& ed = cur_editor();
    std::string notice;
    for (auto& doc : ed.docs) {
        if (doc->store.saved) continue;
        std::string why, path;
        with_document(ed, *doc, [&] { path = emergency_save(why); });
        notice += path.empty()
                      ? "tessaly: the unsaved changes of " + escape_controls(doc->store.file_name) +
                            " could not be saved: " + escape_controls(why) + "\n"
                      : "tessaly: unsaved changes saved to " + escape_controls(path) + "\n";
    }
    return notice;
}

void emergency_exit(int sig) {
    std::string notice = emergency_notice();
    console::end_terminal();
    if (!notice.empty()) {
        std::fputs(notice.c_str(), stderr);
        std::fflush(stderr);
    }
    end_program(128 + sig);
}
