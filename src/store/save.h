// Saving the document to disk: the backup, the write, and putting the old
// file back when the write fails.
#pragma once

#include "store/doc_store.h"

#include <cstddef>
#include <string>

// How a save is made, and why it failed.
struct SaveWay {
    bool tilde_backup = false;   // the backup is NAME~, else STEM.bak
    bool without_backup = false; // the user agreed to a save with no backup
    std::string why;             // after a failure: the reason, in the system's words
};
// What a save returns when the backup cannot be made (why says why); the
// disk is then as it was.
constexpr int save_no_backup = -2;

// Saves every line under name (through a symbolic link to the file it
// points at). The previous version becomes the backup: renamed when it is
// the file's only link; when it has several, or the directory takes no new
// file, the old bytes are copied to the backup and synced first, and the
// file is then written in place. Its permission bits, and its owner and
// group where the process may set them, carry over. Temporary files that a
// killed save of the same file left beside it are removed. Returns 0 once
// the data is synced to the disk; save_no_backup when the backup cannot be
// made; -1 when the name is no regular file, may not be written, or the
// write failed. On a failure the disk holds what it held before.
int save_document(DocStore& d, const std::string& name, SaveWay& way);
int save_document(DocStore& d, const std::string& name);
// Saves the bytes under name exactly as save_document saves the document
// (backup, kept mode, nothing changed on disk when it fails).
int save_bytes(const std::string& name, const std::string& bytes, SaveWay& way);
int save_bytes(const std::string& name, const std::string& bytes);

// Takes n bytes at s into `to`; false when they could not be taken.
using PutBytes = bool (*)(void* to, const char* s, std::size_t n);
// Hands the document's bytes, exactly as a save writes them (the byte order
// mark, then each line and its line end), to put piece by piece. False as
// soon as put refuses a piece; nothing more is handed then.
bool put_document_bytes(const DocStore& d, PutBytes put, void* to);

// Removes the regular files in dir named STEM, a process id, "-" and six
// more characters, whose process runs no more: what a killed writer left.
void remove_dead_temps(const std::string& dir, const std::string& stem);

// For callers not yet handed the document: the same on the current one.
inline int save_document(const std::string& name, SaveWay& way) {
    return save_document(cur_store(), name, way);
}
inline int save_document(const std::string& name) {
    return save_document(cur_store(), name);
}
inline bool put_document_bytes(PutBytes put, void* to) {
    return put_document_bytes(cur_store(), put, to);
}
