// File commands: save (F2) and leave (Esc, Alt-X), and what they ask.
#pragma once

#include "store/lines.h"
#include "store/save.h"

#include <string>

// before + name + after, the name shortened to "..." and its end so the
// whole text fits the message line.
std::string with_name(const char* before, const std::string& name, const char* after);
// Asks whether an existing file may be overwritten: O, R, or Esc (cancel).
enum class Overwrite { yes, rename, cancel };
Overwrite ask_overwrite(const std::string& name);

// An answer to a Y/N question; Esc gives the command up.
enum class Answer { yes, no, cancel };
// Asks whether to save though the backup cannot be made (why says why).
Answer save_anyway(const std::string& why);
// The notice that a file could not be read, with the reason: error is an
// errno value, or -1 (also 0) for a name that is no regular file. Waits for
// a key.
void report_unread(int error);
// What the document cannot hold of a file refused as too_big or
// line_too_long, in words naming the limit; empty for any other result.
std::string limit_text(ReadResult read);
// Tells that the named file was refused for a limit (limit_text).
void report_refused(const std::string& name, ReadResult read);
// After a load: tells why the file was refused or could not be read, if it
// was (load_error as the document's store has it).
void report_load(const std::string& name, int load_error);
// Says that name could not be written, and why; waits for a key.
void report_unwritten(const std::string& name, const std::string& why);

// Writes name with write(name, way), a save of the document or of bytes;
// the backup is NAME~ when tilde, else STEM.bak. When the backup cannot be
// made it asks whether to save without one. Yes once written; no after the
// notice of why it was not, or after N; cancel after Esc at the question.
template <class Write> Answer written_asking(const std::string& name, bool tilde, Write write) {
    SaveWay way;
    way.tilde_backup = tilde;
    for (;;) {
        const int result = write(name, way);
        if (result == 0) return Answer::yes;
        if (result != save_no_backup) {
            report_unwritten(name, way.why);
            return Answer::no;
        }
        const Answer anyway = save_anyway(way.why);
        if (anyway != Answer::yes) return anyway;
        way.without_backup = true;
    }
}

// Writes the document, asking for a name when it has none or a write
// failed; Esc, Ctrl-G or an empty name gives it up unsaved. True when written.
bool save_file();
// "noname.lsp" in any letter case, or no name at all: a document so named
// is asked a name when saved.
bool is_unnamed(const std::string& name);
// While the document shown has unsaved changes, asks whether to save them
// (S), let them go (E) or return to editing (R, Esc): false for R.
bool settle_changes();
// Esc, Alt-X: leaves the editor, asking first for each document with
// unsaved changes, each shown while it is asked for.
void exit_editor();
