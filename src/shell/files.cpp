// File commands: save (F2), open another file (F3), leave (Esc, Alt-X).
// Each guards unsaved changes; each question and prompt can be cancelled.
#include "shell/files.h"

#include "analysis/doc_analysis.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/startup.h"
#include "store/history.h"
#include "store/lines.h"
#include "store/save.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

namespace {

// "noname.lsp" in any letter case, or no name at all.
bool has_no_name() {
    DocStore& d = cur_store();
    const std::string no_name = "noname.lsp";
    if (d.file_name.size() != no_name.size()) return d.file_name.empty();
    for (std::size_t i = 0; i < no_name.size(); i++)
        if (std::tolower(static_cast<unsigned char>(d.file_name[i])) != no_name[i]) return false;
    return true;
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

void report_load(const std::string& name) {
    DocStore& d = cur_store();
    if (d.load_error == load_too_long)
        report_refused(name, ReadResult::line_too_long);
    else if (d.load_error == load_too_big)
        report_refused(name, ReadResult::too_big);
    else if (d.load_error)
        report_unread(d.load_error);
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
            cur_view().dirty_modified = 1;
            update_status();
            return true;
        }
        if (written == Answer::cancel) return false;
        ask = true;
    }
}

int load_other_file() {
    DocStore& d = cur_store();
    while (!d.saved) {
        int key = ask_question(" File not saved. (S)ave, (C)ontinue, or (R)eturn to editing ? ");
        if (key == 'S')
            save_file();
        else if (key == 'C')
            break;
        else if (key == 'R' || key == answer_cancel)
            return -1;
    }
    // Nothing has changed until a name is given.
    std::string name;
    if (!prompt_line(" New file name? ", name, Prompt::open_name) || name.empty()) return -1;
    // A file the document cannot hold leaves the document as it is.
    if (const ReadResult fits = fits_document(name); fits != ReadResult::ok) {
        report_refused(name, fits);
        return -1;
    }
    clear_document();
    // The row table names lines that are gone; nothing may draw from it
    // until the new document is set up.
    cur_view().rows_shown = 0;
    whole_window();
    console::clrscr();
    for (;;) {
        d.line_count = load_file(name);
        if (d.line_count != 0) break;
        show_message(" There is not enough free memory to load this file!  Press any key... ");
        name.clear();
    }
    d.file_name = name;
    report_load(name);
    if (d.file_name.empty()) d.file_name = "noname.lsp";
    cur_view().dirty_name = 1;
    d.saved = 1;
    return 0;
}

void exit_editor() {
    while (!cur_store().saved) {
        int key = ask_question(" File not saved. (S)ave, (E)xit, or (R)eturn to editing? ");
        if (key == 'S')
            save_file();
        else if (key == 'E')
            break;
        else if (key == 'R' || key == answer_cancel)
            return;
    }
    shutdown_editor();
}
