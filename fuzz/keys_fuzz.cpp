// Arbitrary keys on the memory console over a small document, the lines
// checked after every command; then every step is undone, which must give
// the loaded text back. Keys that leave, load or save (Esc, Alt-X,
// F2, F3) are left out: their questions and prompts name files.
#include "fuzz_support.h"
#include "support/fresh_editor.h"

#include "analysis/filters.h"
#include "shell/undo.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/list_check.h"

#include <cstdint>

using namespace fuzz_support;

namespace {

const char* const document = ";;; a small program\n"
                             "(defun twice (x)\n"
                             "  (* x 2)) ; double\n"
                             "\n"
                             "(defvar *s* \"a (string\")\n"
                             "  (list 1 (twice 2)))\n"
                             "\t(car '(a b))\r\n"
                             "(f)\n";

// Scan codes of the extended keys the fuzzer presses (F4 and F10 are bound
// to nothing).
const unsigned char scans[] = {59, 62, 63, 64, 65, 66,  67,  68,  71,  72,  73,  75, 77,
                               79, 80, 81, 82, 83, 108, 115, 116, 117, 118, 119, 132};

// Enough Enters to end any prompt the keys left open (a reply holds at most
// 63 characters; further characters are refused).
constexpr int prompt_tail = 70;

// A byte below 128 is that key code (Esc and NUL excepted); from 128 on it
// picks an extended key.
std::string keys_of(const uint8_t* data, size_t size) {
    std::string keys;
    for (size_t i = 0; i < size; i++) {
        unsigned char b = data[i];
        if (b >= 128) {
            keys += '\0';
            keys += static_cast<char>(scans[(b - 128) % sizeof scans]);
        } else if (b != 0 && b != 27) {
            // Ctrl-K W writes the block under a typed name, so it is left out.
            const bool block_write =
                !keys.empty() && keys.back() == 11 && (b == 'w' || b == 'W' || b == 23);
            if (!block_write) keys += static_cast<char>(b);
        }
    }
    return keys;
}

// The document's text, lines joined by '\n'.
std::string text() {
    std::string s;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        if (line_number(l) > 1) s += '\n';
        s.append(line_text(l), static_cast<std::size_t>(line_len(l)));
    }
    return s;
}

// Undoes every step (with the filters off, which refuse some) and checks
// that the loaded text is back.
void undo_everything(const std::string& loaded) {
    cur_filters().hide_comments = cur_filters().hide_matched = 0;
    while (history_can_undo())
        if (undo_command() != 0) fault("an undo was refused with the filters off");
    std::string broken = testing_support::list_fault();
    if (!broken.empty()) fault(broken);
    if (text() != loaded) fault("undoing every step did not give the loaded text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = write_scratch("doc.lsp", document);
    fresh_editor();
    start_editor(path.c_str());
    const std::string loaded = text();
    console::push_text(keys_of(data, size));
    console::push_text(std::string(prompt_tail, '\r'));
    std::string broken;
    bool ended = false;
    try {
        broken = testing_support::run_checked_keys(prompt_tail);
    } catch (const console::KeysExhausted&) {
    } catch (const ProgramExit&) {
        ended = true;
    }
    if (!broken.empty()) fault(broken);
    if (!ended) undo_everything(loaded);
    if (ended) remove_emergency_copies();
    reset_editor();
    return 0;
}
