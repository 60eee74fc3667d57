// The store's part of a document: its lines, its name and file format, and
// its undo history. Every document has one, which the store's functions are
// handed.
#pragma once

#include "store/file_stamp.h"
#include "store/recovery.h"
#include "store/store_bridge.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Line;
struct Own;
struct KeptSlot;
struct HistoryRecord;

// The bytes of a file read whole into one block from mem_alloc (released
// with mem_free by whoever holds them).
struct FileBytes {
    char* data = nullptr;
    std::size_t size = 0;
};

// The line table: the slots, lines 1 .. gap_at before a gap of gap_len free
// slots, the rest after it, cap in all (handles point at slots); and the own
// entries, indexed by Line::at of an own line, those not in use chained from
// own_free through Own::next_free.
struct LineTable {
    Line* slots = nullptr;
    int32_t cap = 0;
    int32_t gap_at = 0;
    int32_t gap_len = 0;
    Own* owns = nullptr;
    int32_t own_cap = 0;
    int32_t own_free = -1;
    int32_t owns_spare = 0; // entries on the free list
};

// The lengths of loaded lines of long_line bytes or more, and the states
// kept by loaded lines, each in the order of the file (by offset).
struct LongLen;
struct FileState;

// How file_block is filled: a load that has lines still to make (the bytes
// from `rest` to the end of the block; the flags as split_lines keeps
// them), the room of the tables of loaded lines, and a file read onto the
// block's end that waits to be put in (the block stays meanwhile, even when
// the last loaded line lets go of it).
struct Split {
    char* rest = nullptr;
    bool crlf = true;    // every break so far was CR LF
    bool breaks = false; // a line feed was seen
    bool waits = false;
    bool end_waits = false;
    int32_t long_room = 0;  // entries longs has room for
    int32_t state_room = 0; // entries file_states has room for
};

// What the lines whose text lies in file_block keep beside it.
struct FileLines {
    LongLen* longs = nullptr;
    int32_t long_count = 0;
    FileState* file_states = nullptr;
    int32_t file_state_count = 0;
    int32_t file_lines = 0; // lines whose text lies in file_block
    Split split;
};

// The lines' own codes (store/kept_codes.h): a table of `capacity` slots, a
// power of two, or null; `used` of them hold a line.
struct KeptTable {
    KeptSlot* slots = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;

    KeptTable() = default;
    KeptTable(const KeptTable&) = delete;
    KeptTable& operator=(const KeptTable&) = delete;
    ~KeptTable();
};

constexpr std::size_t history_limit_default = 64u << 20; // bytes

// The undo history (store/history.h): its records, oldest first, and the
// record being prepared.
struct History {
    // The most the records may take; the oldest steps go past it.
    std::size_t limit = history_limit_default;
    std::size_t bytes = 0;            // what the records take now
    HistoryRecord* head = nullptr;    // the oldest record
    HistoryRecord* tail = nullptr;    // the newest record
    HistoryRecord* current = nullptr; // the last record done; null before the first
    int step_open = 0;
    int64_t steps = 0; // records of the list that start a step
    int applying = 0;  // 1 while undo or redo applies records: nothing is recorded
    int64_t next_serial = 1;
    int64_t base_serial = 0;  // the serial of the state before head
    int64_t saved_serial = 0; // the saved state, -1 when out of reach
    // 0 until the limit first drops steps of this document, then 1 until that
    // is told, then 2.
    int dropped = 0;
    // The record being prepared: a new one, or a grown copy of `current`
    // (`grows` then), or nothing but the lengths to add to `current` when its
    // rooms had space.
    HistoryRecord* pending = nullptr;
    bool grows = false;
    bool in_place = false;
    std::size_t add_inserted = 0, add_removed = 0;
    std::size_t add_removed_breaks = 0, add_inserted_breaks = 0;

    History() = default;
    History(const History&) = delete;
    History& operator=(const History&) = delete;
    ~History();
};

// What the operations changed since the last doc_change_clear: the first
// changed line's number and the lines added (negative: removed) after it.
// The view redraws and the analysis runs again from there.
struct DocChange {
    int32_t number = 0; // 0: nothing changed
    int32_t added = 0;
    int structure = 0; // 1 when lines were added or removed
    int changes = 0;   // the operations that changed something
    // The first operation, when it was an edit within one line: its index
    // in the line (-1: it was none), the bytes it removed and inserted, and
    // line_serial before and after it.
    int32_t line_index = -1;
    int32_t line_removed = 0;
    int32_t line_inserted = 0;
    uint64_t serial_before = 0;
    uint64_t serial_after = 0;
};

// The document's file on disk and its recovery file, as the shell watches
// them while the user edits (times in the shell's clock, in ms).
struct DiskWatch {
    FileStamp stamp;       // the file as the document last read or wrote it
    RecoveryWriter writer; // the writes of the recovery file
    // The recovery file is this document's own (written for it, or its text
    // recovered): a save, or leaving without one, deletes it.
    bool owns_file = false;
    bool due = false;          // changes the recovery file does not hold yet
    uint64_t seen_serial = 0;  // line_serial when the text was last looked at
    int64_t write_at_ms = 0;   // when due, the write waits until then
    int changes = 0;           // keys that changed the text since the last write began
    bool failure_told = false; // the mode line said that a write failed
    int64_t look_at_ms = 0;    // when the file on disk is next looked at
    FileStamp offered;         // the file's stamp when its reload was last offered
};

// A line number and a byte index in that line.
struct TextPlace {
    int32_t number = 0;
    int32_t index = 0;
};

struct DocStore {
    LineTable lines;
    int32_t line_count = 0;   // number of lines
    uint64_t line_serial = 0; // counts the changes of the lines' text and order
    std::string file_name;    // the document's name, any length
    int saved = 1;            // 1 when there is no unsaved change
    // 1 when every line break of the loaded file was CR LF: saving writes CR LF again.
    int crlf_file = 0;
    // 1 when the loaded file began with a UTF-8 byte order mark: it is no part
    // of line 1's text, and saving writes it again before the lines.
    int bom_file = 0;
    // Set by load_file when the file exists but could not be read whole (no
    // permission, a directory, a read error): the errno of the failure, or -1
    // for a name that is no regular file; 0 when it was read. The caller
    // shows the notice. load_too_long or load_too_big when the file passes a
    // limit of the document (see fits_document): nothing of it was read, and
    // it must not be saved over.
    int load_error = 0;
    // The bytes of the loaded file as read, each line end overwritten with
    // '\0', then those of each file read in (Ctrl-K R) after them; the loaded
    // lines' and the read lines' text points into it. Released with the last
    // line that does.
    FileBytes file_block;
    FileLines loaded;
    KeptTable kept;
    History history;
    DocChange change; // widened by every operation that completes
    DiskWatch disk;
    // Places that move with every edit as the block's marks do: the cursor
    // and the top line of a view that shows the document while another
    // view has the keys. Empty otherwise.
    std::vector<TextPlace> followers;
    // Set by the view: called before an operation changes the text of a
    // line, it gives the line the codes it shows as codes of its own when
    // they must outlast the change (store/kept_codes.h), and leaves it alone
    // otherwise. It is called as well, with `after`, for the line after the
    // changed ones, whose state where it begins is made from the lines
    // before. False when memory ran out. Null: no line keeps its codes.
    bool (*hold_codes)(Line* line, bool after) = nullptr;

    DocStore() = default;
    DocStore(const DocStore&) = delete;
    DocStore& operator=(const DocStore&) = delete;
    ~DocStore(); // releases every line and block it holds
};
