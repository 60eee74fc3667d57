// The undo history. Each record is one block from mem_alloc: its header,
// then room for the inserted bytes, then room for the removed ones. A run of
// edits that each start where the one before ended its insertion (typing)
// grows one record, its rooms doubling, instead of adding one per key.
//
// Every state of the text has a serial: the serial of the last record done,
// or the base serial before the first one. The saved state is remembered by
// its serial; -1 once no undo or redo can reach it any more.
//
// A record also keeps the block's marks as they were before it and after
// it, so that undo puts back the block a step moved, copied or deleted, and
// redo the block the step left.
#include "store/history.h"

#include "store/alloc.h"
#include "store/block.h"
#include "store/lines.h"

#include <cstring>
#include <new>

std::size_t history_limit = history_limit_default;
std::size_t history_bytes = 0;

namespace {

struct Marks {
    BlockMark start, end;
};

Marks marks_now() {
    return Marks{block_start, block_end};
}

bool same(const BlockMark& a, const BlockMark& b) {
    return a.number == b.number && a.index == b.index;
}

bool same(const Marks& a, const Marks& b) {
    return same(a.start, b.start) && same(a.end, b.end);
}

struct Record {
    Record* prev = nullptr;
    Record* next = nullptr;
    int64_t serial = 0;
    int32_t number = 0;
    int32_t index = 0;
    std::size_t inserted = 0, removed = 0;           // bytes held
    std::size_t inserted_room = 0, removed_room = 0; // bytes of room for them
    int step_start = 0;                              // 1 for the first record of a step
    // A large insertion's bytes are not copied: they are in the text while
    // the record is done, and are read from there into a block of their own
    // when it is first undone; its room for them holds the block's address.
    bool inserted_later = false;
    // The '\n' bytes among the removed and the inserted ones: the line
    // structure changes when they differ.
    std::size_t removed_breaks = 0, inserted_breaks = 0;
    bool changes_structure() const { return removed_breaks != inserted_breaks; }
    // The marks before the edit, and after the edit or the command that made it.
    Marks marks_before, marks_after;

    char* held_bytes() { return reinterpret_cast<char*>(this + 1); }
    char* later() const {
        char* p = nullptr;
        std::memcpy(&p, this + 1, sizeof p);
        return p;
    }
    void set_later(char* p) { std::memcpy(held_bytes(), &p, sizeof p); }
    char* inserted_bytes() { return inserted_later ? later() : held_bytes(); }
    char* removed_bytes() { return held_bytes() + inserted_room; }
    std::size_t size() const {
        const bool read = inserted_later && later() != nullptr;
        return sizeof(Record) + inserted_room + removed_room + (read ? inserted : 0);
    }
};

// Insertions of this many bytes or more are recorded without a copy.
constexpr std::size_t insert_later = std::size_t{1} << 20;

Record* head = nullptr;    // the oldest record
Record* tail = nullptr;    // the newest record
Record* current = nullptr; // the last record done; null before the first
int step_open = 0;
int64_t steps = 0; // records of the list that start a step
int applying = 0;  // 1 while undo or redo applies records: nothing is recorded
int64_t next_serial = 1;
int64_t base_serial = 0;  // the serial of the state before head
int64_t saved_serial = 0; // the saved state, -1 when out of reach
// 0 until the limit first drops steps of this document, then 1 until that is
// told, then 2.
int dropped = 0;

// The record being prepared: a new one, or a grown copy of `current`
// (`grows` then), or nothing but the lengths to add to `current` when its
// rooms had space.
Record* pending = nullptr;
bool grows = false;
bool in_place = false;
std::size_t add_inserted = 0, add_removed = 0;
std::size_t add_removed_breaks = 0, add_inserted_breaks = 0;

int64_t current_serial() {
    return current != nullptr ? current->serial : base_serial;
}

std::size_t breaks_in(const char* p, std::size_t n) {
    std::size_t k = 0;
    const char* end = p + n;
    while (n > 0 && (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        k++;
        p++;
    }
    return k;
}

Record* new_record(std::size_t inserted_room, std::size_t removed_room) {
    void* block = mem_alloc(sizeof(Record) + inserted_room + removed_room);
    if (block == nullptr) return nullptr;
    Record* r = new (block) Record{};
    r->inserted_room = inserted_room;
    r->removed_room = removed_room;
    return r;
}

void release(Record* r) {
    history_bytes -= r->size();
    if (r->inserted_later) mem_free(r->later());
    r->~Record();
    mem_free(r);
}

void unlink_record(Record* r) {
    if (r->step_start) steps--;
    if (r->prev != nullptr)
        r->prev->next = r->next;
    else
        head = r->next;
    if (r->next != nullptr)
        r->next->prev = r->prev;
    else
        tail = r->prev;
}

// Drops the undone steps after the current point.
void cut_redo() {
    while (tail != nullptr && tail != current) {
        Record* r = tail;
        unlink_record(r);
        release(r);
    }
    if (saved_serial > current_serial()) saved_serial = -1;
}

// Drops the oldest steps while the records take more than the limit; the
// newest steps always stay, whatever their size.
void trim_to_limit() {
    while (history_bytes > history_limit && head != nullptr && steps > history_kept_steps) {
        Record* end = head->next;
        while (end != nullptr && !end->step_start)
            end = end->next;
        if (end == nullptr) return;
        dropped = dropped == 0 ? 1 : dropped;
        while (head != end) {
            Record* r = head;
            base_serial = r->serial;
            unlink_record(r);
            release(r);
        }
    }
    if (saved_serial >= 0 && saved_serial < base_serial) saved_serial = -1;
}

// The edit can extend `current`: the step is open and it starts where the
// record's insertion, which holds no line end, ended.
bool extends_current(const DocPos& at) {
    return step_open && current != nullptr && current == tail && current->inserted_breaks == 0 &&
           !current->inserted_later && current->number == at.number &&
           static_cast<std::size_t>(at.index) ==
               static_cast<std::size_t>(current->index) + current->inserted;
}

std::size_t doubled(std::size_t room, std::size_t need) {
    while (room < need)
        room = room < 16 ? 16 : room * 2;
    return room;
}

// Applies one record backward (undo) or forward (redo) at its place.
int apply(Record* r, bool backward) {
    if (line_at(r->number) == nullptr) return DOC_REFUSED;
    const DocPos at{r->number, r->index};
    if (!backward) return doc_edit(at, r->removed, r->inserted_bytes(), r->inserted);
    const bool read_now = r->inserted_later && r->later() == nullptr;
    if (read_now) {
        // The inserted bytes are taken from the text before it gives them up.
        auto* bytes = static_cast<char*>(mem_alloc(r->inserted));
        if (bytes == nullptr) return DOC_NO_MEMORY;
        if (!doc_read(at, r->inserted, bytes)) {
            mem_free(bytes);
            return DOC_REFUSED;
        }
        r->set_later(bytes);
    }
    const int result = doc_edit(at, r->inserted, r->removed_bytes(), r->removed);
    if (read_now && result != DOC_DONE) {
        mem_free(r->later());
        r->set_later(nullptr);
    }
    if (read_now && result == DOC_DONE) history_bytes += r->inserted;
    return result;
}

// After `failed` could not be applied, applies the records of its step
// already applied the other way again, back to `begun`. When even that
// fails the step is split where the text then stands, so the history still
// describes the text.
void take_back(Record* failed, Record* begun, bool backward) {
    if (failed == begun) return;
    for (Record* q = backward ? failed->next : failed->prev;; q = backward ? q->next : q->prev) {
        if (apply(q, !backward) != DOC_DONE) {
            if (backward) {
                steps += q->step_start ? 0 : 1;
                q->step_start = 1; // q and what follows stay undone
                current = q->prev;
            } else {
                steps += q->next->step_start ? 0 : 1;
                q->next->step_start = 1; // up to q stays done
                current = q;
            }
            return;
        }
        if (q == begun) return;
    }
}

// Applies the step from `first` to `last`: in list order forward, from
// `last` back to `first` backward. On a failure nothing of it stays applied.
int apply_step(Record* first, Record* last, bool backward) {
    applying = 1;
    Record* r = backward ? last : first;
    const Record* end = backward ? first : last;
    int result;
    for (;;) {
        result = apply(r, backward);
        if (result != DOC_DONE || r == end) break;
        r = backward ? r->prev : r->next;
    }
    if (result != DOC_DONE) take_back(r, backward ? last : first, backward);
    applying = 0;
    return result;
}

} // namespace

void history_close_step() {
    // The command that made the step may have set the marks after its edits.
    if (step_open && current != nullptr) current->marks_after = marks_now();
    step_open = 0;
}

void history_clear() {
    while (head != nullptr) {
        Record* r = head;
        unlink_record(r);
        release(r);
    }
    current = nullptr;
    step_open = 0;
    base_serial = next_serial++;
    saved_serial = base_serial;
    dropped = 0;
}

int history_take_dropped() {
    if (dropped != 1) return 0;
    dropped = 2;
    return 1;
}

void history_mark_saved() {
    saved_serial = current_serial();
}

int history_at_saved() {
    return saved_serial >= 0 && saved_serial == current_serial() ? 1 : 0;
}

int history_can_undo() {
    return current != nullptr ? 1 : 0;
}

int history_can_redo() {
    return (current != nullptr ? current->next : head) != nullptr ? 1 : 0;
}

int history_undo_changes_structure() {
    for (Record* r = current; r != nullptr; r = r->prev) {
        if (r->changes_structure()) return 1;
        if (r->step_start) break;
    }
    return 0;
}

int history_redo_changes_structure() {
    Record* r = current != nullptr ? current->next : head;
    for (; r != nullptr; r = r->next) {
        if (r->changes_structure()) return 1;
        if (r->next == nullptr || r->next->step_start) break;
    }
    return 0;
}

int history_undo(DocPos& where) {
    if (current == nullptr) return DOC_REFUSED;
    Record* first = current;
    while (!first->step_start && first->prev != nullptr)
        first = first->prev;
    Record* last = current;
    if (step_open) last->marks_after = marks_now();
    // Marks set anew since the step follow its undoing as they follow any edit.
    const bool restore = same(marks_now(), last->marks_after);
    int result = apply_step(first, last, true);
    step_open = 0;
    if (result != DOC_DONE) return result;
    current = first->prev;
    where = DocPos{first->number, first->index};
    if (restore) {
        block_start = first->marks_before.start;
        block_end = first->marks_before.end;
    }
    return DOC_DONE;
}

int history_redo(DocPos& where) {
    Record* first = current != nullptr ? current->next : head;
    if (first == nullptr) return DOC_REFUSED;
    Record* last = first;
    while (last->next != nullptr && !last->next->step_start)
        last = last->next;
    const bool restore = same(marks_now(), first->marks_before);
    int result = apply_step(first, last, false);
    step_open = 0;
    if (result != DOC_DONE) return result;
    current = last;
    where = doc_advance(DocPos{last->number, last->index}, last->inserted);
    if (restore) {
        block_start = last->marks_after.start;
        block_end = last->marks_after.end;
    }
    return DOC_DONE;
}

int history_prepare(DocPos at, std::size_t remove, const char* text, std::size_t n) {
    pending = nullptr;
    grows = in_place = false;
    if (applying) return DOC_DONE;
    add_inserted = n;
    add_removed = remove;
    add_inserted_breaks = breaks_in(text, n);
    if (extends_current(at)) {
        Record* c = current;
        if (c->inserted + n <= c->inserted_room && c->removed + remove <= c->removed_room) {
            // Written past the lengths: nothing counts until the commit.
            if (n > 0) std::memcpy(c->inserted_bytes() + c->inserted, text, n);
            doc_read(at, remove, c->removed_bytes() + c->removed);
            add_removed_breaks = breaks_in(c->removed_bytes() + c->removed, remove);
            in_place = true;
            return DOC_DONE;
        }
        Record* r = new_record(doubled(c->inserted_room, c->inserted + n),
                               doubled(c->removed_room, c->removed + remove));
        if (r == nullptr) return DOC_NO_MEMORY;
        std::memcpy(r->inserted_bytes(), c->inserted_bytes(), c->inserted);
        std::memcpy(r->removed_bytes(), c->removed_bytes(), c->removed);
        if (n > 0) std::memcpy(r->inserted_bytes() + c->inserted, text, n);
        doc_read(at, remove, r->removed_bytes() + c->removed);
        add_removed_breaks = breaks_in(r->removed_bytes() + c->removed, remove);
        r->number = c->number;
        r->index = c->index;
        r->inserted = c->inserted;
        r->removed = c->removed;
        r->step_start = c->step_start;
        r->removed_breaks = c->removed_breaks;
        r->marks_before = c->marks_before;
        pending = r;
        grows = true;
        return DOC_DONE;
    }
    const bool later = n >= insert_later;
    Record* r = new_record(later ? sizeof(char*) : n, remove);
    if (r == nullptr) return DOC_NO_MEMORY;
    r->inserted_later = later;
    if (later)
        r->set_later(nullptr);
    else if (n > 0)
        std::memcpy(r->inserted_bytes(), text, n);
    doc_read(at, remove, r->removed_bytes());
    add_removed_breaks = breaks_in(r->removed_bytes(), remove);
    r->number = at.number;
    r->index = at.index;
    r->marks_before = marks_now();
    pending = r;
    return DOC_DONE;
}

void history_commit() {
    if (applying) return;
    Record* r = nullptr;
    if (in_place) {
        r = current;
    } else if (grows) {
        r = pending;
        Record* old = current;
        r->prev = old->prev;
        r->next = nullptr;
        if (r->prev != nullptr)
            r->prev->next = r;
        else
            head = r;
        tail = current = r;
        history_bytes += r->size();
        release(old);
    } else if (pending != nullptr) {
        cut_redo();
        r = pending;
        r->step_start = step_open ? 0 : 1;
        steps += r->step_start;
        r->prev = tail;
        if (tail != nullptr)
            tail->next = r;
        else
            head = r;
        tail = current = r;
        history_bytes += r->size();
    }
    if (r == nullptr) return;
    r->inserted += add_inserted;
    r->removed += add_removed;
    r->removed_breaks += add_removed_breaks;
    r->inserted_breaks += add_inserted_breaks;
    r->serial = next_serial++;
    r->marks_after = marks_now();
    step_open = 1;
    pending = nullptr;
    grows = in_place = false;
    trim_to_limit();
}

void history_cancel() {
    if (pending != nullptr) {
        pending->~Record();
        mem_free(pending);
    }
    pending = nullptr;
    grows = in_place = false;
}

void history_reset() {
    history_clear();
    history_limit = history_limit_default;
    next_serial = 1;
    base_serial = saved_serial = 0;
}
