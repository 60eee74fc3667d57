// Emergency save: when the terminal hangs up or the program is told to end
// (SIGHUP, SIGTERM, SIGINT), unsaved changes go to a fresh file beside the
// document instead of being lost.
#pragma once

#include <string>

// The n-th emergency name for a document: "NAME.save" for n = 0, then
// "NAME.save.1", "NAME.save.2" ... An empty name stands for "noname.lsp".
std::string emergency_name(const std::string& document, int n);
// The emergency name in the home directory ($HOME, else the password
// entry): the document's base name (its first 200 bytes) with ".save" and
// its number.
std::string emergency_home_name(const std::string& document, int n);

// Commits the edit buffer and writes the document, with its line ends, to
// the first emergency name that does not exist yet, created exclusively so
// nothing is overwritten; in the home directory when the copy beside the
// document cannot be made or written whole (a copy that fails is removed).
// Returns the path written, or "" (with each name tried and the system's
// reason in why) when no copy could be written.
std::string emergency_save(std::string& why);

// For each document with unsaved changes, emergency_save and the line for
// standard error that says where they went (or why they could not be
// saved); "" when there is nothing to save.
std::string emergency_notice();

// The terminate hook: with unsaved changes, saves them as above; then
// restores the terminal, says on standard error where the changes went, and
// ends the program with status 128 + sig.
[[noreturn]] void emergency_exit(int sig);
