// The document: a doubly linked list of line records behind a sentinel, and
// the text file format that fills and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The nesting lexer's state where a line begins (written by the analysis,
// kept with the line so a re-analysis can start at any line). Two equal
// states lex every following line the same.
struct LexCarry {
    int32_t depth = 0; // running depth; negative after a surplus closer
    uint32_t kinds =
        0; // the open brackets' kinds, a node of the analysis' kind table (0: never analysed)
    int32_t skip_depth = 0; // depth where a datum being discarded began
    uint16_t block = 0;     // nesting of block comments (classic: the comment level)
    uint8_t mode = 0;       // code, string, string escape, |symbol|, |symbol| escape
    uint8_t skip = 0;       // datums still to be discarded (#; and #_)
    bool operator==(const LexCarry&) const = default;
};

// One line of the document. text holds len + 1 bytes: a block of the line's
// own (made by an edit), or for a line as loaded, a place in the file's
// block. text is NUL-terminated but may hold NUL bytes of the file, so len,
// not strlen, is its length. Its attribute codes are made from the text and
// lex_start when they are wanted (a few lines keep their own:
// store/kept_codes.h). Records come from slabs (see new_line_rec).
struct Line {
    Line* prev = nullptr;
    Line* next = nullptr;
    char* text = nullptr; // null only in the sentinel
    int32_t len = 0;
    uint8_t no_code = 0;      // analysis: the line holds no code
    uint8_t live_no_code = 0; // analysis: no_code as the text stands now (filters read no_code)
    uint8_t marked = 0;     // search: holds a match of a marked pattern; cleared when lexed afresh
    uint8_t own_codes = 0;  // store: the line holds codes of its own
    int32_t depth_drop = 0; // analysis: depth at line start minus depth at its end
    LexCarry lex_start;     // analysis: the lexer's state where the line begins
    uint8_t in_file = 0;    // 1: text lies in the loaded file's block, not an own one
};

// The bytes of a file read whole into one block from mem_alloc (released
// with mem_free by whoever holds them).
struct FileBytes {
    char* data = nullptr;
    std::size_t size = 0;
};

extern Line* line_head;       // the sentinel; its next is line 1. Made at start-up.
extern Line* line_tail;       // the last line; kept by link_after and unlink_line
extern int32_t line_count;    // number of lines; kept by whoever adds or removes lines
extern Line* first_line;      // line 1 as taken after a load
extern std::string file_name; // the document's name, any length
// 1 when every line break of the loaded file was CR LF: saving writes CR LF again.
extern int crlf_file;
// Set by load_file when the file exists but could not be read whole (no
// permission, a directory, a read error); the caller shows the notice.
extern int load_error;

// The bytes of the loaded file as read, each line end overwritten with '\0'; the
// loaded lines' text points into it. Released with the last line that does.
extern FileBytes file_block;

Line* init_list(Line* head, Line* first);
// A zeroed record, or null when memory ran out. Records are cut from slabs
// (large blocks from mem_alloc); a released record is kept for the next
// one, and a slab whose records are all released goes back.
Line* new_line_rec();
int link_after(Line* p, Line* q);
int unlink_line(Line* p);
int free_line(Line* p);
int free_lines(Line* p);
Line* nth_line(int32_t n); // 0: the sentinel; past line_count: null
// Makes a record holding n bytes of text; null when memory ran out (nothing
// is left allocated then).
Line* make_line(const char* text, int32_t n);

// A fresh text block for a line of n characters, n + 1 bytes: filled by the
// caller, then installed in place of the line's old one.
struct LineBlocks {
    char* text = nullptr;
};
// Allocates the text block. False when memory ran out; nothing is left
// allocated then.
bool alloc_blocks(LineBlocks& b, int32_t n);
// Terminates the block at n, lets go of the line's old text (an own block is
// freed) and installs this one, so the line holds n characters.
void install_blocks(Line* line, LineBlocks& b, int32_t n);

// Reads the file into the list after `after` (the list must be empty) and
// starts a new undo history with no block marked. The lines' text lies in
// file_block, so every line of an earlier load must have been released
// (else nothing is read and 0 returned). Returns the number of lines (at
// least 1), or 0 when memory ran out.
int32_t load_file(const std::string& name, Line* after);
enum class ReadResult { ok, missing, unreadable, no_memory };
// Reads a regular file whole to be put into the document: when every line
// break of the file is CR LF, the pairs become '\n', as loading takes them.
// After a read error the bytes read before it are kept (unreadable).
ReadResult read_text(const std::string& name, FileBytes& fb);
// Writes every record from `first` on, each with its line end. 0 on
// success, -1 when anything failed (open, write, flush, sync or close).
int write_file(const std::string& name, Line* first);
// Non-zero when a file of that name can be opened for reading.
int file_exists(const std::string& name);
// The backup name of a file: its directory, its base name up to the first
// ".", then ".bak".
std::string backup_name(const std::string& name);

// Puts the module back to its start values; the slabs and the file's blocks
// are released (every record with them, so the list must be done with).
void store_reset();
