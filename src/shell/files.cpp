// File commands: save (F2), open another file (F3), leave (Esc, Alt-X).
// Each guards unsaved changes; each question and prompt can be cancelled.
#include "shell/files.h"

#include "analysis/doc_analysis.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/documents.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/on_disk.h"
#include "shell/startup.h"
#include "store/history.h"
#include "store/lines.h"
#include "store/save.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

bool is_unnamed(const std::string& name) {
    const std::string no_name = "noname.lsp";
    if (name.size() != no_name.size()) return name.empty();
    for (std::size_t i = 0; i < no_name.size(); i++)
        if (std::tolower(static_cast<unsigned char>(name[i])) != no_name[i]) return false;
    return true;
}

namespace {

bool has_no_name() {
    return is_unnamed(cur_store().file_name);
}

// True when the name is the file the document was refused from: it exists,
// and saving the empty document over it would destroy what could not be read.
bool is_refused_file(const std::string& name) {
    DocStore& d = cur_store();
    if (d.load_error != load_too_long && d.load_error != load_too_big) return false;
    struct stat a, b;
    return name == d.file_name ||
           (::stat(name.c_str(), &a) == 0 && ::stat(d.file_name.c_str(), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino);
}

} // namespace

// before + name + after, the name shortened to "..." and its end so the
// whole text fits the message line and the words after it stay visible.
std::string with_name(const char* before, const std::string& name, const char* after) {
    const std::size_t room = static_cast<std::size_t>(message_room());
    const std::size_t fixed = std::strlen(before) + std::strlen(after);
    std::string shown = name;
    if (fixed + name.size() > room) {
        const std::string dots = "...";
        std::size_t keep = room > fixed + dots.size() ? room - fixed - dots.size() : 0;
        shown = dots + name.substr(name.size() - keep);
    }
    return before + shown + after;
}

Overwrite ask_overwrite(const std::string& name) {
    const std::string question =
        with_name(" File ", name, " already exists.  (O)verwrite or (R)ename ? ");
    for (;;) {
        int key = ask_question(question);
        if (key == 'O') return Overwrite::yes;
        if (key == 'R') return Overwrite::rename;
        if (key == answer_cancel) return Overwrite::cancel;
    }
}

Answer save_anyway(const std::string& why) {
    const std::string question = " No backup possible (" + why + "). Save anyway (Y/N)? ";
    for (;;) {
        int key = ask_question(question);
        if (key == 'Y') return Answer::yes;
        if (key == 'N') return Answer::no;
        if (key == answer_cancel) return Answer::cancel;
    }
}

void report_unread(int error) {
    const std::string why = error > 0 ? std::strerror(error) : "not a regular file";
    show_message("Error reading input file (" + why + ")!  Press any key to continue...");
}

std::string limit_text(ReadResult read) {
    if (read == ReadResult::line_too_long)
        return "a line is longer than " + std::to_string(longest_line) + " bytes, the limit";
    if (read == ReadResult::too_big)
        return "it is larger than " + std::to_string(static_cast<unsigned>(largest_file)) +
               " bytes, the limit";
    return "";
}

void report_refused(const std::string& name, ReadResult read) {
    const std::string after = ": " + limit_text(read) + ". ";
    show_message(with_name(" Cannot open ", name, after.c_str()));
}

void report_load(const std::string& name, int load_error) {
    if (load_error == load_too_long)
        report_refused(name, ReadResult::line_too_long);
    else if (load_error == load_too_big)
        report_refused(name, ReadResult::too_big);
    else if (load_error)
        report_unread(load_error);
}

void report_unwritten(const std::string& name, const std::string& why) {
    const std::string after = " (" + why + ").  Press any key...";
    show_message(with_name(" Unable to write ", name, after.c_str()));
}

bool save_file() {
    bool ask = false;
    for (;;) {
        // The document takes the name it is written under once the write succeeds.
        std::string name = cur_store().file_name;
        // The file a document was refused from is never saved over: the
        // document holds nothing of it.
        if (ask || has_no_name() || is_refused_file(name)) {
            if (!prompt_line(" Output file name? ", name, Prompt::save_name) || name.empty())
                return false;
            if (is_refused_file(name)) {
                show_message(with_name(" ", name,
                                       " was not read: it is not saved over.  Press any key... "));
                ask = true;
                continue;
            }
            const Overwrite answer = file_exists(name) ? ask_overwrite(name) : Overwrite::yes;
            if (answer == Overwrite::cancel) return false;
            ask = answer == Overwrite::rename;
            if (ask) continue;
        } else if (!may_overwrite(name)) {
            return false;
        }
        const Answer written = written_asking(
            name, cur_analysis().syntax != syntax_classic,
            [](const std::string& to, SaveWay& way) { return save_document(to, way); });
        if (written == Answer::yes) {
            cur_store().load_error = 0; // the document now has a file of its own
            if (name != cur_store().file_name) {
                cur_store().file_name = name;
                cur_view().dirty_name = 1;
            }
            cur_store().saved = 1;
            history_mark_saved();
            saved_to_disk(cur_editor().doc());
            cur_view().dirty_modified = 1;
            update_status();
            return true;
        }
        if (written == Answer::cancel) return false;
        ask = true;
    }
}

bool settle_changes() {
    // With several documents the question names the one it asks for.
    const std::string question =
        cur_editor().docs.size() > 1
            ? with_name(" File ", cur_store().file_name,
                        " not saved. (S)ave, (E)xit, or (R)eturn to editing? ")
            : " File not saved. (S)ave, (E)xit, or (R)eturn to editing? ";
    while (!cur_store().saved) {
        int key = ask_question(question);
        if (key == 'S')
            save_file();
        else if (key == 'E')
            return true;
        else if (key == 'R' || key == answer_cancel)
            return false;
    }
    return true;
}

void exit_editor() {
    // The document shown first, then the others in their order, each shown
    // while its question is asked.
    Editor& ed = cur_editor();
    if (!settle_changes()) return;
    const Document* first = &ed.doc();
    for (std::size_t i = 0; i < ed.docs.size(); i++) {
        Document& doc = *ed.docs[i];
        if (&doc == first || doc.store.saved) continue;
        show_in_view(ed, doc);
        if (!settle_changes()) return;
    }
    drop_recoveries(cur_editor());
    shutdown_editor();
}
