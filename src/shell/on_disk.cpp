// The recovery files and the files on disk of the documents: when a
// recovery file is written, what opening a file offers from one, when it
// goes, and what F2 and the idle looks tell of another program's writes.
#include "shell/on_disk.h"

#include "console/console.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/files.h"
#include "shell/message.h"
#include "store/document.h"
#include "store/file_stamp.h"
#include "store/history.h"
#include "store/lines.h"
#include "store/recovery.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// The name a document's recovery file is made from: a document without
// one is saved as noname.lsp, and recovered as it.
std::string recovery_name(const DocStore& d) {
    return d.file_name.empty() ? std::string("noname.lsp") : d.file_name;
}

// Runs f with the store's functions pointed at d, which need not be the
// document shown (they reach theirs through cur_store until they are
// handed it).
template <class F> void with_store(DocStore& d, F f) {
    DocStore* const shown = current_store;
    current_store = &d;
    f();
    current_store = shown;
}

// A failed write is told once, until one succeeds again.
void tell_failure(DocStore& d) {
    DiskWatch& w = d.disk;
    if (w.failure_told) return;
    w.failure_told = true;
    const std::string after = " not written (" + w.writer.why + "). ";
    show_mode_notice(with_name(" Recovery file of ", recovery_name(d), after.c_str()));
}

void reap(DocStore& d) {
    DiskWatch& w = d.disk;
    if (w.writer.child <= 0) return;
    const RecoveryState state = poll_recovery_write(w.writer);
    if (state == RecoveryState::written) w.failure_told = false;
    if (state == RecoveryState::failed) tell_failure(d);
}

// A change of the text since the last look makes a write due, delay after it.
bool note_change(DocStore& d, int64_t now) {
    DiskWatch& w = d.disk;
    if (d.line_serial == w.seen_serial) return false;
    w.seen_serial = d.line_serial;
    w.due = true;
    w.write_at_ms = now + recovery_delay_ms;
    return true;
}

// Starts the document's recovery write; one that cannot start now (a write
// still runs, or no process could be made) is tried again later.
void start_write(DocStore& d, int64_t now) {
    DiskWatch& w = d.disk;
    bool started = false;
    with_store(d, [&] {
        finish_load(); // the whole text, even while its last lines wait to be made
        started = start_recovery_write(w.writer, recovery_name(d));
    });
    if (started) {
        w.due = false;
        w.changes = 0;
        w.owns_file = true;
        return;
    }
    if (w.writer.child > 0) return; // the next look after it ends
    w.write_at_ms = now + recovery_delay_ms;
    tell_failure(d);
}

// The file on disk changed since it was read or written: a document with
// no unsaved change offers to load it again, once for each change. F3's
// prompt then offers its name.
void look_at_file(Editor& ed, DocStore& d) {
    DiskWatch& w = d.disk;
    const std::string& name = d.file_name;
    const FileStamp now = stamp_file(name);
    if (now == w.stamp || now == w.offered || !d.saved || !now.exists) return;
    w.offered = now;
    ed.shell.message_line.histories[Prompt::open_name].add(name);
    show_mode_notice(with_name(" ", name, " changed on disk.  F3, Enter reloads it. "));
}

// A document read from a file, or saved as one, is watched.
bool watched(const DocStore& d) {
    return !d.file_name.empty() && d.load_error == 0;
}

} // namespace

int64_t shell_clock_ms(const Editor& ed) {
    if (ed.shell.clock_frozen) return ed.shell.frozen_ms;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void note_changes(Editor& ed) {
    const int64_t now = shell_clock_ms(ed);
    for (auto& doc : ed.docs)
        reap(doc->store);
    DocStore& d = ed.doc().store;
    if (note_change(d, now) && ++d.disk.changes >= recovery_keys && !d.saved) start_write(d, now);
}

int disk_work(Editor& ed, int64_t now) {
    int64_t next = -1;
    const auto sooner = [&](int64_t at) {
        const int64_t in = std::max<int64_t>(at - now, 0);
        if (next < 0 || in < next) next = in;
    };
    for (auto& doc : ed.docs) {
        DocStore& d = doc->store;
        DiskWatch& w = d.disk;
        reap(d);
        note_change(d, now);
        if (w.due && !d.saved) {
            if (now >= w.write_at_ms) start_write(d, now);
            // While a write runs, the next waits for the look at its end.
            if (w.due && w.writer.child <= 0) sooner(w.write_at_ms);
        }
        if (w.writer.child > 0) sooner(now + writer_poll_ms);
        if (watched(d)) {
            if (now >= w.look_at_ms) {
                look_at_file(ed, d);
                w.look_at_ms = now + look_every_ms;
            }
            sooner(w.look_at_ms);
        }
    }
    return static_cast<int>(std::min<int64_t>(next, INT_MAX));
}

void wait_watching_disk(Editor& ed) {
    for (;;) {
        if (console::key_waiting()) return;
        console::show_if_idle(); // the last key's result shows first
        const int wait = disk_work(ed, shell_clock_ms(ed));
        if (wait < 0 || console::wait_key(wait)) return;
    }
}

// ---- Opening a file that has a recovery file ----

namespace {

// The bytes of a recovery file as the document's operations take text:
// without the byte order mark, line ends as '\n', none after the last line.
// crlf and bom say what the bytes had.
std::string document_form(const std::string& bytes, bool& crlf, bool& bom) {
    bom = bytes.size() >= utf8_bom_len && std::memcmp(bytes.data(), utf8_bom, utf8_bom_len) == 0;
    std::string text = bytes.substr(bom ? utf8_bom_len : 0);
    std::size_t breaks = 0, crlfs = 0;
    for (std::size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n') {
            breaks++;
            crlfs += i > 0 && text[i - 1] == '\r';
        }
    crlf = breaks > 0 && crlfs == breaks;
    if (crlf) {
        std::size_t to = 0;
        for (std::size_t i = 0; i < text.size(); i++)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                text[to++] = text[i];
        text.resize(to);
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The document's whole text as its operations see it.
std::string document_text(const DocStore& d) {
    const DocPos start{1, 0};
    const std::size_t n =
        doc_distance(start, DocPos{d.line_count, line_len(line_at(d.line_count))});
    std::string text(n, '\0');
    doc_read(start, n, text.data());
    return text;
}

// The file as loaded becomes the recovered text in one step of the
// history, so that one undo goes back to the file. Only the part between
// what both have alike at their start and end is replaced. False, after
// the notice, when that could not be done.
bool take_recovered(DocStore& d, const std::string& bytes) {
    finish_load();
    bool crlf = false, bom = false;
    const std::string text = document_form(bytes, crlf, bom);
    const std::string now = document_text(d);
    const std::size_t alike = std::min(text.size(), now.size());
    std::size_t head = 0, tail = 0;
    while (head < alike && text[head] == now[head])
        head++;
    while (tail < alike - head && text[text.size() - 1 - tail] == now[now.size() - 1 - tail])
        tail++;
    int result = DOC_DONE;
    if (head + tail < text.size() || head + tail < now.size()) {
        history_close_step();
        result = doc_edit(doc_advance(DocPos{1, 0}, head), now.size() - head - tail,
                          text.data() + head, text.size() - head - tail);
        history_close_step();
    }
    doc_change_clear();
    if (result == DOC_NO_MEMORY) report_no_memory();
    if (result == DOC_TOO_LONG) report_too_long();
    if (result != DOC_DONE) return false;
    const bool differs = head + tail < text.size() || head + tail < now.size() ||
                         crlf != (d.crlf_file != 0) || bom != (d.bom_file != 0);
    d.crlf_file = crlf ? 1 : 0;
    d.bom_file = bom ? 1 : 0;
    d.saved = differs ? 0 : 1;
    cur_view().dirty_modified = 1;
    return true;
}

// Y, N or D (Esc: N).
int ask_recover(const Recovered& r) {
    const std::string question =
        " Recover unsaved changes from " + recovery_date(r.written) + " (Y/N/D=delete)? ";
    for (;;) {
        const int key = ask_question(question);
        if (key == 'Y' || key == 'N' || key == 'D') return key;
        if (key == answer_cancel) return 'N';
    }
}

} // namespace

std::string recovery_date(int64_t written) {
    const time_t t = static_cast<time_t>(written);
    std::tm local{};
    char text[32] = "?";
    if (::localtime_r(&t, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void offer_recovery() {
    DocStore& d = cur_store();
    DiskWatch& w = d.disk;
    // A document loaded anew is watched afresh, from the stamp its load took.
    const FileStamp stamp = w.stamp;
    w = DiskWatch{};
    w.stamp = w.offered = stamp;
    w.seen_serial = d.line_serial;
    if (d.load_error != 0) return;
    const std::string name = recovery_name(d);
    const std::string path = find_recovery(name);
    if (path.empty()) return;
    Recovered r;
    const RecoveryRead read = read_recovery(path, r);
    if (read != RecoveryRead::ok) {
        const std::string why = read == RecoveryRead::damaged
                                    ? " is damaged"
                                    : " cannot be read (" + std::string(std::strerror(errno)) + ")";
        show_message(with_name(" The recovery file of ", name,
                               (why + ": it is left as it is.  Press any key... ").c_str()));
        return;
    }
    if (recovery_owner_running(r))
        show_message(" Warning: its editor still runs (process " +
                     std::to_string(static_cast<int>(r.pid)) + ")!  Press any key... ");
    const int answer = ask_recover(r);
    if (answer == 'D') delete_recovery(w.writer, name);
    if (answer != 'Y' || !take_recovered(d, r.text)) return;
    // The recovery file is the document's own now: a save deletes it.
    w.owns_file = true;
    w.writer.path = path;
    w.seen_serial = d.line_serial;
}

// ---- Saving and leaving ----

bool may_overwrite(const std::string& name) {
    const DocStore& d = cur_store();
    const FileStamp now = stamp_file(name);
    if (name != d.file_name || !now.exists || now == d.disk.stamp) return true;
    for (;;) {
        const int key = ask_question(" File changed on disk since it was read. Overwrite (Y/N)? ");
        if (key == 'Y') return true;
        if (key == 'N' || key == answer_cancel) return false;
    }
}

void saved_to_disk(Document& doc) {
    DocStore& d = doc.store;
    DiskWatch& w = d.disk;
    if (w.owns_file) delete_recovery(w.writer, recovery_name(d));
    w.owns_file = w.due = w.failure_told = false;
    w.changes = 0;
    w.seen_serial = d.line_serial;
    w.offered = w.stamp;
}

void drop_recovery(Document& doc) {
    DocStore& d = doc.store;
    DiskWatch& w = d.disk;
    if (w.owns_file) delete_recovery(w.writer, recovery_name(d));
    w.owns_file = w.due = false;
}

void drop_recoveries(Editor& ed) {
    for (auto& doc : ed.docs)
        drop_recovery(*doc);
}
