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

namespace {

struct Marks {
    BlockMark start, end;
};

// The block's marks in this document; none when it lies in another.
Marks marks_now(const Block& block, const DocStore& d) {
    return block_here(block, d) ? Marks{block.start, block.end} : Marks{};
}

bool marked_elsewhere(const Block& block, const DocStore& d) {
    return block.store != nullptr && !block_here(block, d);
}

bool same(const BlockMark& a, const BlockMark& b) {
    return a.number == b.number && a.index == b.index;
}

bool same(const Marks& a, const Marks& b) {
    return same(a.start, b.start) && same(a.end, b.end);
}

} // namespace

struct HistoryRecord {
    HistoryRecord* prev = nullptr;
    HistoryRecord* next = nullptr;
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
        return sizeof(HistoryRecord) + inserted_room + removed_room + (read ? inserted : 0);
    }
};

namespace {

using Record = HistoryRecord;

// Insertions of this many bytes or more are recorded without a copy.
constexpr std::size_t insert_later = std::size_t{1} << 20;

int64_t current_serial(const History& h) {
    return h.current != nullptr ? h.current->serial : h.base_serial;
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

void release(History& h, Record* r) {
    h.bytes -= r->size();
    if (r->inserted_later) mem_free(r->later());
    r->~Record();
    mem_free(r);
}

void unlink_record(History& h, Record* r) {
    if (r->step_start) h.steps--;
    if (r->prev != nullptr)
        r->prev->next = r->next;
    else
        h.head = r->next;
    if (r->next != nullptr)
        r->next->prev = r->prev;
    else
        h.tail = r->prev;
}

// Drops the undone steps after the current point.
void cut_redo(History& h) {
    while (h.tail != nullptr && h.tail != h.current) {
        Record* r = h.tail;
        unlink_record(h, r);
        release(h, r);
    }
    if (h.saved_serial > current_serial(h)) h.saved_serial = -1;
}

// Drops the oldest steps while the records take more than the limit; the
// newest steps always stay, whatever their size.
void trim_to_limit(History& h) {
    while (h.bytes > h.limit && h.head != nullptr && h.steps > history_kept_steps) {
        Record* end = h.head->next;
        while (end != nullptr && !end->step_start)
            end = end->next;
        if (end == nullptr) return;
        h.dropped = h.dropped == 0 ? 1 : h.dropped;
        while (h.head != end) {
            Record* r = h.head;
            h.base_serial = r->serial;
            unlink_record(h, r);
            release(h, r);
        }
    }
    if (h.saved_serial >= 0 && h.saved_serial < h.base_serial) h.saved_serial = -1;
}

// The edit can extend `current`: the step is open and it starts where the
// record's insertion, which holds no line end, ended.
bool extends_current(const History& h, const DocPos& at) {
    return h.step_open && h.current != nullptr && h.current == h.tail &&
           h.current->inserted_breaks == 0 && !h.current->inserted_later &&
           h.current->number == at.number &&
           static_cast<std::size_t>(at.index) ==
               static_cast<std::size_t>(h.current->index) + h.current->inserted;
}

std::size_t doubled(std::size_t room, std::size_t need) {
    while (room < need)
        room = room < 16 ? 16 : room * 2;
    return room;
}

// Applies one record backward (undo) or forward (redo) at its place.
int apply(DocStore& d, Block& block, Record* r, bool backward) {
    History& h = d.history;
    if (line_at(d, r->number) == nullptr) return DOC_REFUSED;
    const DocPos at{r->number, r->index};
    if (!backward) return doc_edit(d, block, at, r->removed, r->inserted_bytes(), r->inserted);
    const bool read_now = r->inserted_later && r->later() == nullptr;
    if (read_now) {
        // The inserted bytes are taken from the text before it gives them up.
        auto* bytes = static_cast<char*>(mem_alloc(r->inserted));
        if (bytes == nullptr) return DOC_NO_MEMORY;
        if (!doc_read(d, at, r->inserted, bytes)) {
            mem_free(bytes);
            return DOC_REFUSED;
        }
        r->set_later(bytes);
    }
    const int result = doc_edit(d, block, at, r->inserted, r->removed_bytes(), r->removed);
    if (read_now && result != DOC_DONE) {
        mem_free(r->later());
        r->set_later(nullptr);
    }
    if (read_now && result == DOC_DONE) h.bytes += r->inserted;
    return result;
}

// After `failed` could not be applied, applies the records of its step
// already applied the other way again, back to `begun`. When even that
// fails the step is split where the text then stands, so the history still
// describes the text.
void take_back(DocStore& d, Block& block, Record* failed, Record* begun, bool backward) {
    History& h = d.history;
    if (failed == begun) return;
    for (Record* q = backward ? failed->next : failed->prev;; q = backward ? q->next : q->prev) {
        if (apply(d, block, q, !backward) != DOC_DONE) {
            if (backward) {
                h.steps += q->step_start ? 0 : 1;
                q->step_start = 1; // q and what follows stay undone
                h.current = q->prev;
            } else {
                h.steps += q->next->step_start ? 0 : 1;
                q->next->step_start = 1; // up to q stays done
                h.current = q;
            }
            return;
        }
        if (q == begun) return;
    }
}

// Applies the step from `first` to `last`: in list order forward, from
// `last` back to `first` backward. On a failure nothing of it stays applied.
int apply_step(DocStore& d, Block& block, Record* first, Record* last, bool backward) {
    History& h = d.history;
    h.applying = 1;
    Record* r = backward ? last : first;
    const Record* end = backward ? first : last;
    int result;
    for (;;) {
        result = apply(d, block, r, backward);
        if (result != DOC_DONE || r == end) break;
        r = backward ? r->prev : r->next;
    }
    if (result != DOC_DONE) take_back(d, block, r, backward ? last : first, backward);
    h.applying = 0;
    return result;
}

// Drops the record being prepared.
void cancel_pending(History& h) {
    if (h.pending != nullptr) {
        h.pending->~Record();
        mem_free(h.pending);
    }
    h.pending = nullptr;
    h.grows = h.in_place = false;
}

// Forgets every record.
void drop_records(History& h) {
    while (h.head != nullptr) {
        Record* r = h.head;
        unlink_record(h, r);
        release(h, r);
    }
}

} // namespace

History::~History() {
    drop_records(*this);
    cancel_pending(*this);
}

void history_close_step(DocStore& d, const Block& block) {
    History& h = d.history;
    // The command that made the step may have set the marks after its edits.
    if (h.step_open && h.current != nullptr) h.current->marks_after = marks_now(block, d);
    h.step_open = 0;
}

void history_clear(DocStore& d) {
    History& h = d.history;
    drop_records(h);
    h.current = nullptr;
    h.step_open = 0;
    h.base_serial = h.next_serial++;
    h.saved_serial = h.base_serial;
    h.dropped = 0;
}

int history_take_dropped(DocStore& d) {
    History& h = d.history;
    if (h.dropped != 1) return 0;
    h.dropped = 2;
    return 1;
}

void history_mark_saved(DocStore& d) {
    History& h = d.history;
    h.saved_serial = current_serial(h);
}

int history_at_saved(const DocStore& d) {
    const History& h = d.history;
    return h.saved_serial >= 0 && h.saved_serial == current_serial(h) ? 1 : 0;
}

int history_can_undo(const DocStore& d) {
    return d.history.current != nullptr ? 1 : 0;
}

int history_can_redo(const DocStore& d) {
    const History& h = d.history;
    return (h.current != nullptr ? h.current->next : h.head) != nullptr ? 1 : 0;
}

int history_undo_changes_structure(const DocStore& d) {
    const History& h = d.history;
    for (Record* r = h.current; r != nullptr; r = r->prev) {
        if (r->changes_structure()) return 1;
        if (r->step_start) break;
    }
    return 0;
}

int history_redo_changes_structure(const DocStore& d) {
    const History& h = d.history;
    Record* r = h.current != nullptr ? h.current->next : h.head;
    for (; r != nullptr; r = r->next) {
        if (r->changes_structure()) return 1;
        if (r->next == nullptr || r->next->step_start) break;
    }
    return 0;
}

int history_undo(DocStore& d, Block& block, DocPos& where) {
    History& h = d.history;
    if (h.current == nullptr) return DOC_REFUSED;
    Record* first = h.current;
    while (!first->step_start && first->prev != nullptr)
        first = first->prev;
    Record* last = h.current;
    if (h.step_open) last->marks_after = marks_now(block, d);
    // Marks set anew since the step follow its undoing as they follow any
    // edit; so does a block marked in another document since.
    const bool restore =
        !marked_elsewhere(block, d) && same(marks_now(block, d), last->marks_after);
    int result = apply_step(d, block, first, last, true);
    h.step_open = 0;
    if (result != DOC_DONE) return result;
    h.current = first->prev;
    where = DocPos{first->number, first->index};
    if (restore) block_put(block, d, first->marks_before.start, first->marks_before.end);
    return DOC_DONE;
}

int history_redo(DocStore& d, Block& block, DocPos& where) {
    History& h = d.history;
    Record* first = h.current != nullptr ? h.current->next : h.head;
    if (first == nullptr) return DOC_REFUSED;
    Record* last = first;
    while (last->next != nullptr && !last->next->step_start)
        last = last->next;
    const bool restore =
        !marked_elsewhere(block, d) && same(marks_now(block, d), first->marks_before);
    int result = apply_step(d, block, first, last, false);
    h.step_open = 0;
    if (result != DOC_DONE) return result;
    h.current = last;
    where = doc_advance(d, DocPos{last->number, last->index}, last->inserted);
    if (restore) block_put(block, d, last->marks_after.start, last->marks_after.end);
    return DOC_DONE;
}

int history_prepare(DocStore& d, Block& block, DocPos at, std::size_t remove, const char* text,
                    std::size_t n) {
    History& h = d.history;
    h.pending = nullptr;
    h.grows = h.in_place = false;
    if (h.applying) return DOC_DONE;
    h.add_inserted = n;
    h.add_removed = remove;
    h.add_inserted_breaks = breaks_in(text, n);
    if (extends_current(h, at)) {
        Record* c = h.current;
        if (c->inserted + n <= c->inserted_room && c->removed + remove <= c->removed_room) {
            // Written past the lengths: nothing counts until the commit.
            if (n > 0) std::memcpy(c->inserted_bytes() + c->inserted, text, n);
            doc_read(d, at, remove, c->removed_bytes() + c->removed);
            h.add_removed_breaks = breaks_in(c->removed_bytes() + c->removed, remove);
            h.in_place = true;
            return DOC_DONE;
        }
        Record* r = new_record(doubled(c->inserted_room, c->inserted + n),
                               doubled(c->removed_room, c->removed + remove));
        if (r == nullptr) return DOC_NO_MEMORY;
        std::memcpy(r->inserted_bytes(), c->inserted_bytes(), c->inserted);
        std::memcpy(r->removed_bytes(), c->removed_bytes(), c->removed);
        if (n > 0) std::memcpy(r->inserted_bytes() + c->inserted, text, n);
        doc_read(d, at, remove, r->removed_bytes() + c->removed);
        h.add_removed_breaks = breaks_in(r->removed_bytes() + c->removed, remove);
        r->number = c->number;
        r->index = c->index;
        r->inserted = c->inserted;
        r->removed = c->removed;
        r->step_start = c->step_start;
        r->removed_breaks = c->removed_breaks;
        r->marks_before = c->marks_before;
        h.pending = r;
        h.grows = true;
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
    doc_read(d, at, remove, r->removed_bytes());
    h.add_removed_breaks = breaks_in(r->removed_bytes(), remove);
    r->number = at.number;
    r->index = at.index;
    r->marks_before = marks_now(block, d);
    h.pending = r;
    return DOC_DONE;
}

void history_commit(DocStore& d, Block& block) {
    History& h = d.history;
    if (h.applying) return;
    Record* r = nullptr;
    if (h.in_place) {
        r = h.current;
    } else if (h.grows) {
        r = h.pending;
        Record* old = h.current;
        r->prev = old->prev;
        r->next = nullptr;
        if (r->prev != nullptr)
            r->prev->next = r;
        else
            h.head = r;
        h.tail = h.current = r;
        h.bytes += r->size();
        release(h, old);
    } else if (h.pending != nullptr) {
        cut_redo(h);
        r = h.pending;
        r->step_start = h.step_open ? 0 : 1;
        h.steps += r->step_start;
        r->prev = h.tail;
        if (h.tail != nullptr)
            h.tail->next = r;
        else
            h.head = r;
        h.tail = h.current = r;
        h.bytes += r->size();
    }
    if (r == nullptr) return;
    r->inserted += h.add_inserted;
    r->removed += h.add_removed;
    r->removed_breaks += h.add_removed_breaks;
    r->inserted_breaks += h.add_inserted_breaks;
    r->serial = h.next_serial++;
    r->marks_after = marks_now(block, d);
    h.step_open = 1;
    h.pending = nullptr;
    h.grows = h.in_place = false;
    trim_to_limit(h);
}

void history_cancel(DocStore& d) {
    cancel_pending(d.history);
}
