#include "store/lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "store/alloc.h"
#include "store/block.h"
#include "store/document.h"
#include "store/history.h"
#include "store/kept_codes.h"

Line* line_head = nullptr;
Line* line_tail = nullptr;
int32_t line_count = 0;
Line* first_line = nullptr;
std::string file_name;
int crlf_file = 0;
int load_error = 0;

// ---- The line list ----

Line* init_list(Line* head, Line* first) {
    head->prev = nullptr;
    head->next = first;
    if (first != nullptr) {
        first->prev = head;
        first->next = nullptr;
    }
    return head;
}

Line* new_line_rec() {
    void* block = mem_alloc(sizeof(Line));
    if (block == nullptr) return nullptr;
    return new (block) Line{};
}

int link_after(Line* p, Line* q) {
    if (p == nullptr) return -1;
    q->prev = p;
    q->next = p->next;
    if (p->next != nullptr) p->next->prev = q;
    p->next = q;
    if (p == line_tail) line_tail = q;
    return 0;
}

int unlink_line(Line* p) {
    if (p == line_tail) line_tail = p->prev;
    if (p->prev != nullptr) p->prev->next = p->next;
    if (p->next != nullptr) p->next->prev = p->prev;
    p->prev = nullptr;
    p->next = nullptr;
    return 0;
}

// Releases a record that is linked nowhere, with its blocks.
static void release_record(Line* p) {
    mem_free(p->text);
    kept_drop(p);
    p->~Line();
    mem_free(p);
}

int free_line(Line* p) {
    if (p == nullptr) return -1;
    if (p->prev != nullptr || p->next != nullptr) unlink_line(p);
    release_record(p);
    return 0;
}

int free_lines(Line* p) {
    if (p == nullptr) return -1;
    while (p != nullptr) {
        Line* next = p->next;
        free_line(p);
        p = next;
    }
    return 0;
}

Line* nth_line(int32_t n) {
    if (n < 0 || n > line_count) return nullptr;
    Line* p = line_head;
    for (int32_t i = 0; i < n && p != nullptr; i++)
        p = p->next;
    return p;
}

bool alloc_blocks(LineBlocks& b, int32_t n) {
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    b.text = static_cast<char*>(mem_alloc(size));
    return b.text != nullptr;
}

void install_blocks(Line* line, LineBlocks& b, int32_t n) {
    b.text[n] = '\0';
    mem_free(line->text);
    line->text = b.text;
    line->len = n;
}

Line* make_line(const char* text, int32_t n) {
    Line* rec = new_line_rec();
    if (rec == nullptr) return nullptr;
    LineBlocks b;
    if (!alloc_blocks(b, n)) {
        release_record(rec);
        return nullptr;
    }
    if (n > 0) std::memcpy(b.text, text, static_cast<std::size_t>(n));
    install_blocks(rec, b, n);
    return rec;
}

// ---- Reading a file ----

// Grows the block to hold at least `want` bytes; false when memory ran out.
static bool grow_bytes(FileBytes& fb, std::size_t& cap, std::size_t want) {
    std::size_t new_cap = cap ? cap : 65536;
    while (new_cap < want)
        new_cap *= 2;
    char* block = static_cast<char*>(mem_alloc(new_cap));
    if (block == nullptr) return false;
    if (fb.size > 0) std::memcpy(block, fb.data, fb.size);
    mem_free(fb.data);
    fb.data = block;
    cap = new_cap;
    return true;
}

// Reads a regular file whole. On a read error after some bytes, those bytes
// are kept and the result is unreadable.
static ReadResult read_whole(const std::string& name, FileBytes& fb) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::missing : ReadResult::unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::unreadable;
    }
    std::size_t cap = 0;
    ReadResult result = ReadResult::ok;
    // One byte beyond the stated size, so the end is seen without a regrowth.
    if (!grow_bytes(fb, cap, static_cast<std::size_t>(st.st_size) + 1))
        result = ReadResult::no_memory;
    while (result == ReadResult::ok) {
        if (fb.size == cap && !grow_bytes(fb, cap, cap * 2)) {
            result = ReadResult::no_memory;
            break;
        }
        ssize_t got = ::read(fd, fb.data + fb.size, cap - fb.size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result = ReadResult::unreadable;
            break;
        }
        fb.size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return result;
}

// 1 when the bytes hold at least one line feed and every one follows a
// carriage return.
static int all_breaks_crlf(const char* data, std::size_t size) {
    if (size == 0) return 0;
    const char* end = data + size;
    const char* p = data;
    int breaks = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        if (p == data || p[-1] != '\r') return 0;
        breaks = 1;
        p++;
    }
    return breaks;
}

// Cuts the bytes into lines at line feeds and links them after `after`;
// false when memory ran out (the lines made so far stay linked).
static bool split_into_lines(const char* data, std::size_t size, Line* after, int32_t& count) {
    const char* end = data + size;
    const char* p = data;
    Line* at = after;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = nl ? nl : end;
        std::size_t n = static_cast<std::size_t>(stop - p);
        if (nl && crlf_file) n--; // the CR of CR LF
        Line* rec = make_line(p, static_cast<int32_t>(n));
        if (rec == nullptr) return false;
        link_after(at, rec);
        at = rec;
        count++;
        p = nl ? nl + 1 : end;
    }
    return true;
}

int32_t load_file(const std::string& name, Line* after) {
    history_clear(); // a loaded document starts a new history, without a block
    block_clear();
    crlf_file = 0;
    load_error = 0;
    line_tail = after;
    FileBytes fb;
    ReadResult read = name.empty() ? ReadResult::missing : read_whole(name, fb);
    int32_t count = 0;
    bool memory_ok = read != ReadResult::no_memory;
    if (memory_ok) {
        crlf_file = all_breaks_crlf(fb.data, fb.size);
        memory_ok = split_into_lines(fb.data, fb.size, after, count);
    }
    mem_free(fb.data);
    if (memory_ok && count == 0) {
        Line* rec = make_line("", 0);
        memory_ok = rec != nullptr;
        if (memory_ok) link_after(after, rec);
        count = 1;
    }
    if (!memory_ok) {
        if (after->next != nullptr) free_lines(after->next);
        line_tail = after;
        crlf_file = 0;
        return 0;
    }
    load_error = read == ReadResult::unreadable ? 1 : 0;
    first_line = after->next;
    return count;
}

ReadResult read_text(const std::string& name, FileBytes& fb) {
    ReadResult read = name.empty() ? ReadResult::missing : read_whole(name, fb);
    if (read != ReadResult::ok || !all_breaks_crlf(fb.data, fb.size)) return read;
    // Every line feed follows a carriage return: the pairs become '\n'.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fb.size; i++)
        if (!(fb.data[i] == '\r' && i + 1 < fb.size && fb.data[i + 1] == '\n'))
            fb.data[kept++] = fb.data[i];
    fb.size = kept;
    return read;
}

void store_reset() {
    line_head = nullptr;
    line_tail = nullptr;
    line_count = 0;
    first_line = nullptr;
    file_name.clear();
    crlf_file = 0;
    load_error = 0;
    kept_reset();
    hold_codes = nullptr;
}
