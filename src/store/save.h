// Saving the document to disk: the backup, the write, and putting the old
// file back when the write fails.
#pragma once

#include <string>

// Saves every line under name (through a symbolic link to the file it
// points at). The previous version becomes the backup: renamed when it is
// the file's only link, copied when it has several (the file is then
// written in place). Its permission bits, and its owner and group where
// the process may set them, carry over. Returns 0 once the data is synced
// to the disk; -1 when the name is no regular file, may not be written, or
// the write failed, and then the disk holds what it held before.
int save_document(const std::string& name);
// Saves the bytes under name exactly as save_document saves the document
// (backup, kept mode, nothing changed on disk when it fails).
int save_bytes(const std::string& name, const std::string& bytes);
