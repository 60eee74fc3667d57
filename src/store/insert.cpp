// Inserting text with line breaks: every new line is made first, then the
// first line's new blocks, and only then is anything linked or replaced, so a
// failed allocation leaves the document as it was.
#include "store/insert.h"

#include "store/alloc.h"
#include "store/lines.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The pieces of text between its line breaks.
std::vector<std::string_view> split_at_breaks(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        pieces.push_back(text.substr(from, i - from));
        // A CR LF pair is one break: "a\r\nb" gives "a" and "b", with no empty piece between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
        from = i + 1;
    }
    // Added even when empty, so there is at least one piece, which front() and back() in
    // insert_text rely on; "a\n" gives "a" and "".
    pieces.push_back(text.substr(from));
    return pieces;
}

// Used only before linking, so the lines freed here have no neighbours to mend.
void free_chain(std::vector<Line*>& made) {
    for (Line* l : made)
        free_line(l);
    made.clear();
}

} // namespace

int insert_text(Line* line, int32_t at, std::string_view text, TextEnd& end) {
    const std::vector<std::string_view> pieces = split_at_breaks(text);
    // For "abc", at 1 gives head 1, tail 2, gap 0; at 5 gives head 3, tail 0, gap 2.
    const int32_t head = std::min(at, line->len);
    const int32_t tail = line->len - head;
    const int32_t gap = at - head;
    const auto first = static_cast<int32_t>(pieces.front().size());

    // The later lines, the text after `at` going with the last.
    std::vector<Line*> made;
    for (std::size_t k = 1; k < pieces.size(); k++) {
        std::string_view piece = pieces[k];
        bool last = k + 1 == pieces.size();
        std::string joined(piece);
        if (last) joined.append(line->text + head, static_cast<std::size_t>(tail));
        Line* l = make_line(joined.data(), static_cast<int32_t>(joined.size()));
        if (l == nullptr) {
            free_chain(made);
            return -1;
        }
        // make_line is given only characters, so the moved tail's codes are copied here, behind
        // the piece's own.
        if (last && tail > 0)
            std::memcpy(l->attr + piece.size(), line->attr + head, static_cast<std::size_t>(tail));
        made.push_back(l);
    }

    // The tail counts here only without breaks. "X\nY" put into "abcd" at 2 leaves "abX" here (n =
    // 3) and makes "Ycd".
    const int32_t n = head + gap + first + (made.empty() ? tail : 0);
    LineBlocks b;
    // The last allocation: from here on nothing returns -1.
    if (!alloc_blocks(b, n)) {
        free_chain(made);
        return -1;
    }
    std::memcpy(b.text, line->text, static_cast<std::size_t>(head));
    std::memcpy(b.attr, line->attr, static_cast<std::size_t>(head));
    std::memset(b.text + head, ' ', static_cast<std::size_t>(gap));
    std::memcpy(b.text + head + gap, pieces.front().data(), static_cast<std::size_t>(first));
    std::memset(b.attr + head, 0, static_cast<std::size_t>(gap + first));
    if (made.empty()) {
        std::memcpy(b.text + head + gap + first, line->text + head, static_cast<std::size_t>(tail));
        std::memcpy(b.attr + head + gap + first, line->attr + head, static_cast<std::size_t>(tail));
    }
    // Comes after every copy out of the line's old text and codes, which are replaced here.
    install_blocks(line, b, n);

    Line* after = line;
    for (Line* l : made) {
        link_after(after, l);
        after = l;
    }
    line_count += static_cast<int32_t>(made.size());
    end.line = after;
    end.lines_added = static_cast<int32_t>(made.size());
    // The end lies before the moved tail: 1 in "Ycd", just after the "Y".
    end.index = made.empty() ? head + gap + first : static_cast<int32_t>(pieces.back().size());
    return 0;
}
