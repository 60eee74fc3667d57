// The document: its lines in a table of slots, numbered from 1, and
// the text file format that fills and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/block_state.h"
#include "store/doc_store.h"

// The nesting lexer's state where a line begins (written by the analysis,
// kept with the line so a re-analysis can start at any line). Two equal
// states lex every following line the same.
struct LexCarry {
    int32_t depth = 0; // running depth; negative after a surplus closer
    uint32_t kinds =
        0; // the open brackets' kinds, a node of the analysis' kind table (0: never analysed)
    int32_t skip_depth = 0; // depth where a datum being discarded began
    uint16_t block = 0;     // nesting of block comments (classic: the comment level)
    uint8_t mode = 0;       // code, string or |symbol| (each plain or after \), #! or #{
    uint8_t skip = 0;       // datums still to be discarded (#; and #_)
    bool operator==(const LexCarry&) const = default;
};

// One line of the document: a slot of the line table, which holds the lines
// in order (a gap array). A Line* is a handle that stays good only until the
// lines next change (an edit, a load, a reset): hold line numbers, not
// handles, across a change. Its text and length are read through line_text
// and line_len. For a line as loaded the text lies in the file's block; an
// edited line has a block of its own. Most lines keep no lexer state: it is
// made from the nearest line before them that keeps one (see held_state).
// Attribute codes are made from the text and that state when they are wanted
// (a few lines keep their own: store/kept_codes.h).
struct Line {
    uint32_t at = 0;              // store: offset in file_block, or the own entry's index
    uint16_t len16 = 0;           // store: the length, when it is below long_line
    uint8_t no_code : 1 = 0;      // analysis: the line holds no code (filters read this)
    uint8_t live_no_code : 1 = 0; // analysis: no_code as the text stands now
    uint8_t moves : 1 = 0;        // analysis: the depth at its end differs from its start (filters)
    uint8_t live_moves : 1 = 0;   // analysis: moves as the text stands now
    uint8_t own_codes : 1 = 0;    // store: the line holds codes of its own
    uint8_t own : 1 = 0;          // store: the text lies in a block of its own
    uint8_t held : 1 = 0;         // store: the line keeps the lexer's state where it begins
    uint8_t long_len : 1 = 0;     // store: the length is long_line or more, kept aside
    uint8_t marked = 0; // search: holds a match of a marked pattern; cleared when lexed afresh
};
constexpr int32_t long_line = 0xFFFF;
// The longest line the document holds: the line table keeps lengths in 32
// signed bits.
constexpr int32_t longest_line = INT32_MAX;
// The largest file the document holds: the line table keeps 32-bit offsets
// into the file's bytes.
constexpr uint64_t largest_file = (uint64_t{1} << 32) - 1;

constexpr char utf8_bom[] = "\xEF\xBB\xBF";
constexpr std::size_t utf8_bom_len = 3;
// load_error (store/doc_store.h) when the file passes a limit of the document.
constexpr int load_too_long = -2;
constexpr int load_too_big = -3;

// ---- Lines by number and by handle ----

Line* line_at(int32_t n);          // line n (1..line_count); null for any other n
Line* next_line(const Line* line); // null after the last line
Line* prev_line(const Line* line); // null before line 1
int32_t line_number(const Line* line);
char* line_text(const Line* line); // len bytes and a NUL after them; may hold NUL bytes
int32_t line_len(const Line* line);
// What names the line's text while it keeps it: the key of its own codes.
uint64_t line_key(const Line* line);

// ---- The lexer's state at line starts ----

// The state kept where the line begins, or null when the line keeps none
// (then it is made by lexing on from the nearest line before that keeps
// one). Lines as loaded keep it every state_spacing lines; an edited line
// always keeps one.
constexpr int32_t state_spacing = 64;
const LexCarry* held_state(const DocStore& d, const Line* line);
// Writes the state kept at the line's start; nothing when it keeps none.
void set_held_state(DocStore& d, Line* line, const LexCarry& state);
// Makes the line keep `state` (a line as loaded gets its text copied into a
// block of its own for it). False when memory ran out; nothing changed then.
bool hold_state(DocStore& d, Line* line, const LexCarry& state);

// ---- Making the document ----

// Releases every line: the document is empty (line_count 0).
void clear_document(DocStore& d);
// Appends a line holding n bytes of text at the end. False when memory ran
// out (nothing changed then).
bool append_line(DocStore& d, const char* text, int32_t n);
// A fresh text block for a line of n characters, n + 1 bytes: filled by the
// caller, then installed in place of the line's old one.
struct LineBlocks {
    char* text = nullptr;
    int32_t entry = -1; // the own entry it will take
    int32_t len = 0;    // the characters it is for
    int32_t room = 0;   // the characters it has room for (len at least)
};
// Allocates the text block and its entry, with room for `room` characters
// (at least n). False when memory ran out; nothing is left allocated then.
bool alloc_blocks(DocStore& d, LineBlocks& b, int32_t n, int32_t room = 0);
// The characters an own line's block has room for (0 for a line as loaded):
// it may have spare room after the text, so an edit of the line changes it
// in place.
int32_t line_room(const DocStore& d, const Line* line);
// The line's own text changed in place to n characters (within its room):
// it is terminated there.
void set_own_len(DocStore& d, Line* line, int32_t n);
// Frees a block that was never installed.
void drop_blocks(DocStore& d, LineBlocks& b);
// Terminates the block at its length, lets go of the line's old text (an
// own block is freed) and installs this one; the line's own codes follow it.
// The line keeps a state (the one it kept, else a never-analysed one).
void install_blocks(DocStore& d, Line* line, LineBlocks& b);
// Makes room for `more` lines more without allocating; false when memory ran out.
bool reserve_lines(DocStore& d, int32_t more);
// Removes `gone` lines from line n on (their blocks released) and puts
// `count` lines there, holding the filled blocks (each terminated at its
// len), with a never-analysed state. The room must have been reserved;
// returns line n (null when none stands there).
Line* replace_lines(DocStore& d, int32_t n, int32_t gone, LineBlocks* blocks, int32_t count);

// Reads the file into the document, which must be empty (else nothing is
// read and 0 returned), and starts a new undo history with no block marked.
// A file that passes a limit (fits_document) is not read: the document is
// one empty line and load_error says which limit.
// The lines' text lies in file_block. Returns the number of lines (at
// least 1), or 0 when memory ran out. With `first_lines` > 0 only that many
// lines are made yet (the slots for all of them are already had, so the
// rest cannot fail): finish_load makes the others, and line_count is the
// whole count meanwhile.
int32_t load_file(DocStore& d, Block& block, const std::string& name, int32_t first_lines = 0);
// Makes the lines a load left for later; returns 1 when lines made before
// changed (a bare line feed showed the file is not CR LF after all, so their
// CRs came back), else 0. Nothing happens when no load waits.
int finish_load(DocStore& d);
// True while a load has lines still to make.
bool load_waits(const DocStore& d);
enum class ReadResult { ok, missing, unreadable, no_memory, line_too_long, too_big };
// Whether the document can hold the named file: too_big past largest_file,
// line_too_long when a line is longer than longest_line, else ok (also for
// a file that cannot be read: the read says why). Only a file that can hold
// such a line is read for it, in small pieces, up to the first one found.
ReadResult fits_document(const std::string& name);
// Reads a regular file whole to be put into the document: when every line
// break of the file is CR LF, the pairs become '\n', as loading takes them.
// After a read error the bytes read before it are kept (unreadable). A file
// with a line longer than longest_line is not read (line_too_long).
ReadResult read_text(const std::string& name, FileBytes& fb);
// Reads a regular file as read_text does, onto the end of file_block, where
// the lines an insertion of it makes can keep their text as loaded lines do:
// its n bytes start at offset `at`. On any result but ok the block is as it
// was. no_memory as well while a load has lines still to make; too_big when
// the block would pass the 32-bit offsets; line_too_long as for read_text. After a failed read
// errno says why, as after read_text.
ReadResult read_text_to_block(DocStore& d, const std::string& name, std::size_t& at,
                              std::size_t& n);
// Until one of these two is called the block stays, even when the last line
// whose text lies there lets go of it. drop_block_end gives back the end of
// file_block from offset `at` on (what was read there went into no line);
// keep_block_end keeps it (lines hold their text there).
void drop_block_end(DocStore& d, std::size_t at);
void keep_block_end(DocStore& d);
// Makes room for `count` lines more in file_block, `long_count_more` of
// them of long_line bytes or more; false when memory ran out.
bool reserve_block_lines(DocStore& d, int32_t count, int32_t long_count_more);
// Puts `count` lines in from line n on whose text lies in file_block from
// offset `from` up to `to`, each piece ended by a '\n' (which becomes its
// '\0'). The room must have been reserved, and the slots.
void insert_block_lines(DocStore& d, int32_t n, std::size_t from, std::size_t to, int32_t count);
// Writes every line, each with its line end but the last. 0 on
// success, -1 when anything failed (open, write, flush, sync or close).
int write_file(const DocStore& d, const std::string& name);
// Non-zero when a file of that name can be opened for reading.
int file_exists(const std::string& name);
// The backup name of a file: its directory, its base name up to the first
// ".", then ".bak"; with tilde, the whole name and "~".
std::string backup_name(const std::string& name, bool tilde = false);

// ---- The line table, for the inline accessors above ----

// A line's own text and the state where it begins. Entries not in use are
// chained from a free list through next_free.
struct Own {
    char* text = nullptr;
    int32_t len = 0;
    int32_t room = 0; // the characters the block has room for
    int32_t next_free = -1;
    LexCarry state;
};

// A loaded line's length of long_line or more.
int32_t long_len_of(const DocStore& d, const Line* line);

// The accessors on the document handed in.
inline Line* line_at(const DocStore& d, int32_t n) {
    const LineTable& t = d.lines;
    if (n < 1 || n > t.cap - t.gap_len) return nullptr;
    const int32_t i = n - 1;
    return t.slots + (i >= t.gap_at ? i + t.gap_len : i);
}

inline Line* next_line(const DocStore& d, const Line* line) {
    const LineTable& t = d.lines;
    std::ptrdiff_t p = line - t.slots + 1;
    if (p == t.gap_at) p += t.gap_len;
    return p < t.cap ? t.slots + p : nullptr;
}

inline Line* prev_line(const DocStore& d, const Line* line) {
    const LineTable& t = d.lines;
    std::ptrdiff_t p = line - t.slots;
    if (p == t.gap_at + t.gap_len) p = t.gap_at;
    return p > 0 ? t.slots + p - 1 : nullptr;
}

inline int32_t line_number(const DocStore& d, const Line* line) {
    const LineTable& t = d.lines;
    std::ptrdiff_t p = line - t.slots;
    if (p >= t.gap_at + t.gap_len) p -= t.gap_len;
    return static_cast<int32_t>(p + 1);
}

inline char* line_text(const DocStore& d, const Line* line) {
    return line->own ? d.lines.owns[line->at].text : d.file_block.data + line->at;
}

inline int32_t line_len(const DocStore& d, const Line* line) {
    if (line->own) return d.lines.owns[line->at].len;
    return line->long_len ? long_len_of(d, line) : line->len16;
}

// For callers not yet handed the document: the accessors on the current one.
inline Line* line_at(int32_t n) {
    return line_at(cur_store(), n);
}

inline Line* next_line(const Line* line) {
    return next_line(cur_store(), line);
}

inline Line* prev_line(const Line* line) {
    return prev_line(cur_store(), line);
}

inline int32_t line_number(const Line* line) {
    return line_number(cur_store(), line);
}

inline char* line_text(const Line* line) {
    return line_text(cur_store(), line);
}

inline int32_t line_len(const Line* line) {
    return line_len(cur_store(), line);
}

// For callers not yet handed the document: the same on the current one.
inline const LexCarry* held_state(const Line* line) {
    return held_state(cur_store(), line);
}
inline void set_held_state(Line* line, const LexCarry& state) {
    set_held_state(cur_store(), line, state);
}
inline bool hold_state(Line* line, const LexCarry& state) {
    return hold_state(cur_store(), line, state);
}
inline void clear_document() {
    clear_document(cur_store());
}
inline bool append_line(const char* text, int32_t n) {
    return append_line(cur_store(), text, n);
}
inline bool alloc_blocks(LineBlocks& b, int32_t n, int32_t room = 0) {
    return alloc_blocks(cur_store(), b, n, room);
}
inline int32_t line_room(const Line* line) {
    return line_room(cur_store(), line);
}
inline void set_own_len(Line* line, int32_t n) {
    set_own_len(cur_store(), line, n);
}
inline void drop_blocks(LineBlocks& b) {
    drop_blocks(cur_store(), b);
}
inline void install_blocks(Line* line, LineBlocks& b) {
    install_blocks(cur_store(), line, b);
}
inline bool reserve_lines(int32_t more) {
    return reserve_lines(cur_store(), more);
}
inline Line* replace_lines(int32_t n, int32_t gone, LineBlocks* blocks, int32_t count) {
    return replace_lines(cur_store(), n, gone, blocks, count);
}
inline int32_t load_file(const std::string& name, int32_t first_lines = 0) {
    return load_file(cur_store(), cur_block(), name, first_lines);
}
inline int finish_load() {
    return finish_load(cur_store());
}
inline bool load_waits() {
    return load_waits(cur_store());
}
inline ReadResult read_text_to_block(const std::string& name, std::size_t& at, std::size_t& n) {
    return read_text_to_block(cur_store(), name, at, n);
}
inline void drop_block_end(std::size_t at) {
    drop_block_end(cur_store(), at);
}
inline void keep_block_end() {
    keep_block_end(cur_store());
}
inline bool reserve_block_lines(int32_t count, int32_t long_count_more) {
    return reserve_block_lines(cur_store(), count, long_count_more);
}
inline void insert_block_lines(int32_t n, std::size_t from, std::size_t to, int32_t count) {
    insert_block_lines(cur_store(), n, from, to, count);
}
inline int write_file(const std::string& name) {
    return write_file(cur_store(), name);
}
