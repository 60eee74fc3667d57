// Each document's recovery file and its file on disk, while the user edits:
// the recovery file is written while changes are unsaved, offered back when
// the file is opened again, and deleted once the changes are saved or left;
// the file on disk is watched for another program's writes.
#pragma once

#include <cstdint>
#include <string>

struct Document;
struct Editor;

// A recovery file is written this long after the last change while no key
// waits, and after this many keys that changed the text, whichever comes first.
constexpr int64_t recovery_delay_ms = 2000;
constexpr int recovery_keys = 300;
// The file on disk is looked at no more often than this while no key waits.
constexpr int64_t look_every_ms = 1000;
// How often a recovery write that runs is looked at while no key waits.
constexpr int64_t writer_poll_ms = 100;

// The shell's clock in ms: the steady clock, or the editor's frozen one.
int64_t shell_clock_ms(const Editor& ed);

// After each key: a change of the current document's text is noted, and
// the key that makes recovery_keys of them since its last write starts the
// next one. Writes that ended are reaped, and a failed one is told.
void note_changes(Editor& ed);
// What is done while no key waits, at time now: writes that ended are
// reaped, the recovery files that are due are written, and the files on
// disk are looked at. The ms until more is due; -1 when nothing is.
int disk_work(Editor& ed, int64_t now);
// The command loop's wait for the next key: disk_work while none comes.
void wait_watching_disk(Editor& ed);

// After a file was loaded into the current document (start-up, F3): when
// it has a recovery file, asks whether to take its text, keep it or delete it.
void offer_recovery();
// The recovery question's date: YYYY-MM-DD HH:MM in local time.
std::string recovery_date(int64_t written);
// F2, before the document is written over its own file name: true when the
// file is as it was read or last written, or the user says to overwrite it.
bool may_overwrite(const std::string& name);
// After the current document was saved: its recovery file goes.
void saved_to_disk(Document& doc);
// The document is left with its changes unsaved: its recovery file goes.
void drop_recovery(Document& doc);
void drop_recoveries(Editor& ed);
