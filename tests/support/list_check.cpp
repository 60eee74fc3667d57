#include "support/list_check.h"

#include "console/console.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <malloc.h>

namespace testing_support {

std::string list_fault() {
    // Without allocating, so the check can run after every key: a walk
    // longer than line_count is a wrong count.
    int32_t count = 0;
    // Starts as null, so the first line must have no line before it.
    const Line* last = nullptr;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        count++;
        // Builds its text only when called, which keeps a walk without faults free of allocation.
        auto at = [count] { return " at line " + std::to_string(count); };
        // This also ends the walk if the links form a loop.
        if (count > cur_store().line_count)
            return "more lines than line_count " + std::to_string(cur_store().line_count);
        if (line_at(count) != l) return "line_at does not give the line walked to" + at();
        if (line_number(l) != count) return "wrong line number" + at();
        if (prev_line(l) != last) return "prev_line is not the line before" + at();
        const char* text = line_text(l);
        const int32_t len = line_len(l);
        if (text == nullptr) return "missing text block" + at();
        if (len < 0) return "negative length" + at();
        if (text[len] != '\0') return "text not terminated at its length" + at();
        // A line as loaded lies whole in the file's block; other lines' blocks
        // come from mem_alloc (malloc): each must hold len + 1 bytes.
        const auto size = static_cast<std::size_t>(len) + 1;
        // The extra byte leaves room for the last line's NUL: with a block size of 5, two
        // characters at offset 3 need bytes up to 6.
        if (!l->own) {
            const char* block = cur_store().file_block.data;
            if (block == nullptr || text < block ||
                text + size > block + cur_store().file_block.size + 1)
                return "text outside the file's block" + at();
        } else if (malloc_usable_size(const_cast<char*>(text)) < size) {
            return "text block short" + at();
        }
        const unsigned char* own = kept_codes(l);
        if (own != nullptr && malloc_usable_size(const_cast<unsigned char*>(own)) < size)
            return "own codes block short" + at();
        last = l;
    }
    if (count != cur_store().line_count)
        return "line_count " + std::to_string(cur_store().line_count) + " but " +
               std::to_string(count) + " lines";
    if (count < 1) return "no line";
    if (line_at(0) != nullptr || line_at(count + 1) != nullptr)
        return "line_at gives a line outside 1..line_count";
    for (int i = 0; i < cur_view().rows_shown; i++)
        if (cur_view().row_number[i] < 1 || cur_view().row_number[i] > cur_store().line_count)
            return "row " + std::to_string(i + 1) + " shows line " +
                   std::to_string(cur_view().row_number[i]) + ", outside the document";
    return "";
}

std::string run_checked_keys(int tail) {
    // The last `tail` keys stay queued for the caller; 0 runs them all.
    while (console::keys_pending() > tail) {
        dispatch_key(console::getch());
        std::string fault = list_fault();
        if (!fault.empty()) return fault;
    }
    return "";
}

} // namespace testing_support
