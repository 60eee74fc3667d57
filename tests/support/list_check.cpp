#include "support/list_check.h"

#include "console/console.h"
#include "screen/rows.h"
#include "shell/loop.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <algorithm>
#include <malloc.h>
#include <vector>

namespace testing_support {

std::string list_fault() {
    if (line_head == nullptr) return "no sentinel";
    if (line_head->prev != nullptr) return "the sentinel has a back link";
    if (line_head->text != nullptr) return "the sentinel holds text";
    // Without allocating, so the check can run after every key: a walk
    // longer than line_count is a cycle or a wrong count, and each row is
    // looked for among the lines walked.
    std::vector<char> row_found(static_cast<std::size_t>(std::max(rows_shown, 0)), 0);
    int32_t count = 0;
    const Line* last = line_head;
    for (const Line* l = line_head->next; l != nullptr; l = l->next) {
        count++;
        auto at = [count] { return " at line " + std::to_string(count); };
        if (count > line_count) return "more lines than line_count " + std::to_string(line_count);
        if (l->prev != last) return "broken back link" + at();
        if (l->text == nullptr) return "missing text block" + at();
        if (l->len < 0) return "negative length" + at();
        if (l->text[l->len] != '\0') return "text not terminated at len" + at();
        // A line as loaded lies whole in the file's block; other lines' blocks
        // come from mem_alloc (malloc): each must hold len + 1 bytes.
        const auto size = static_cast<std::size_t>(l->len) + 1;
        if (l->in_file) {
            const char* block = file_block.data;
            if (block == nullptr || l->text < block || l->text + size > block + file_block.size + 1)
                return "text outside the file's block" + at();
        } else if (malloc_usable_size(l->text) < size) {
            return "text block short" + at();
        }
        const unsigned char* own = kept_codes(l);
        if (l->own_codes && own == nullptr) return "own codes flagged but missing" + at();
        if (own != nullptr && malloc_usable_size(const_cast<unsigned char*>(own)) < size)
            return "own codes block short" + at();
        for (int i = 0; i < rows_shown; i++)
            if (row_line[i] == l) row_found[i] = 1;
        last = l;
    }
    if (count != line_count)
        return "line_count " + std::to_string(line_count) + " but " + std::to_string(count) +
               " lines";
    if (count < 1) return "no line";
    if (line_tail != last) return "line_tail is not the last line";
    for (int i = 0; i < rows_shown; i++)
        if (!row_found[i]) return "row " + std::to_string(i + 1) + " points outside the list";
    return "";
}

std::string run_checked_keys(int tail) {
    while (console::keys_pending() > tail) {
        dispatch_key(console::getch());
        std::string fault = list_fault();
        if (!fault.empty()) return fault;
    }
    return "";
}

} // namespace testing_support
