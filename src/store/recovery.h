// The recovery file: a copy of a document's unsaved text, written beside
// the file while the user edits, that survives the editor being killed.
//
// It is written by a child process forked from the editor (its memory a
// snapshot the fork gives for the cost of copying page tables), so the
// editor goes on at once: the child writes a temporary file in the same
// folder, syncs it and renames it over the previous recovery file. A kill
// at any moment leaves the previous recovery file or the new one whole.
#pragma once

#include "store/store_bridge.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

// ---- Names ----

// The document's name made absolute, its folder with symbolic links
// resolved (the leaf as given; the folder as given when it does not exist).
std::string full_name(const std::string& name);
// Where the recovery file of a document lies: ".NAME.tsr" beside it, or,
// when that folder cannot be written, in the home directory under a name
// made from the whole full name, so two documents of the same leaf name in
// different folders never share one. A name too long for the folder is cut
// and given a hash of the full name.
std::string recovery_path(const std::string& doc_name);
// The same in the home directory, whether or not the folder can be written.
std::string home_recovery_path(const std::string& doc_name);
// The recovery file that exists for the document: beside it, else the one in
// the home directory; empty when there is none.
std::string find_recovery(const std::string& doc_name);

// ---- The file's contents ----

// What a recovery file says: the text and where it came from.
struct Recovered {
    std::string text;   // the document's bytes, as a save writes them
    std::string name;   // the full name of the document it was written for
    std::string host;   // the machine the editor ran on
    int64_t pid = 0;    // the editor's process id
    time_t written = 0; // when it was written (seconds since the epoch)
};
enum class RecoveryRead {
    ok,
    missing,    // no such file
    unreadable, // it could not be read (errno says why)
    damaged,    // no recovery file, or cut short, or its text is not what it wrote
};
RecoveryRead read_recovery(const std::string& path, Recovered& out);
// The header and the text of a recovery file (the bytes read_recovery
// takes apart).
std::string recovery_bytes(const Recovered& r);
// True when the editor that wrote it still runs: the same host name and a
// process of that id alive (this editor itself included).
bool recovery_owner_running(const Recovered& r);

// A checksum of bytes given in any pieces: the same bytes give the same sum
// however they were cut. Any one changed 8-byte word changes it.
struct TextSum {
    uint64_t h = 0x9E3779B97F4A7C15u;
    uint64_t count = 0;
    uint64_t tail = 0; // the bytes after the last whole word
    void add(const char* s, std::size_t n);
    uint64_t value() const;
};

// ---- Writing and deleting ----

// One document's recovery writes: at most one at a time.
struct RecoveryWriter {
    pid_t child = -1;    // the process writing now, or -1
    std::string path;    // the recovery file it writes (or wrote last)
    bool failed = false; // the last write failed
    std::string why;     // then the reason, in the system's words
};
enum class RecoveryState {
    idle,    // no write runs (and none finished since the last look)
    writing, // the child still writes
    written, // the write that ran has ended whole
    failed,  // the write that ran failed: w.why says why; the previous file stays
};
// Starts writing the document's recovery file for the document named
// doc_name, without waiting. False when a write still runs (nothing is
// started) or no process could be made (w.failed and w.why say so).
bool start_recovery_write(const DocStore& d, RecoveryWriter& w, const std::string& doc_name);
// Looks, without waiting, whether the write that runs has ended.
RecoveryState poll_recovery_write(RecoveryWriter& w);
// Waits until the write that runs has ended.
RecoveryState wait_recovery_write(RecoveryWriter& w);
// Deletes the document's recovery file (after a save, or when the document
// is left without saving), beside it and in the home directory, and the one
// the writer wrote last; a write that runs is stopped first.
void delete_recovery(RecoveryWriter& w, const std::string& doc_name);

// For callers not yet handed the document: the same on the current one.
inline bool start_recovery_write(RecoveryWriter& w, const std::string& doc_name) {
    return start_recovery_write(cur_store(), w, doc_name);
}
