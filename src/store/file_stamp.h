// What a file on disk was when the editor last read or wrote it, so that a
// change by another program since can be told.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// The file's identity (device and inode), its size and its modification and
// status-change times to the nanosecond. A rewrite in place changes the
// times; one renamed over it changes the inode; one that sets the old
// modification time back still changes the status-change time, which no
// program can set.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file the name leads to (symbolic links followed); one
// that does not exist when there is no such file.
FileStamp stamp_file(const std::string& name);
// True when the file on disk is not what the stamp says: rewritten, renamed
// over, made, or deleted since.
bool file_changed(const FileStamp& then, const std::string& name);
