// Stamps of files on disk, and telling whether one changed since.
#include "store/file_stamp.h"

#include <sys/stat.h>

namespace {

int64_t ns_of(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

FileStamp stamp_file(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, ns_of(st.st_mtim), ns_of(st.st_ctim)};
}

bool file_changed(const FileStamp& then, const std::string& name) {
    return stamp_file(name) != then;
}
