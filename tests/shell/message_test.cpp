// The message line: notices, questions and the prompt's line editor, and
// the mode line handed back afterwards.
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/find.h"
#include "shell/message.h"
#include "support/editor.h"

using namespace testing_support;

namespace {

// These tests queue keys in a test console, then run a prompt, a notice or the whole editor on
// them, and compare the reply, the screen and the cursor with what is wanted. To see a prompt
// while it still waits, a test lets the keys run out and reads the state captured then. Remembered
// replies live in the current shell's message_line and outlast a prompt, so tests that need an
// empty history assign a new one. Captured rows and attributes count from 0 while cursor positions
// count from 1, so rows[24] is screen row 25.
class Message : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        open_text("(a)\n(b)\n(c)\n");
    }
};

// The reply to a prompt with no earlier replies ("cancelled" when it was).
std::string prompted(std::initializer_list<int> keys, const std::string& prompt = " X? ") {
    // Without a new history the next case would be offered the reply of the last one: the lone
    // Enter of "empty" would return "abc" from "plain".
    cur_shell().message_line = MessageLine{};
    // The keys go in behind what is already queued, so a test may push text or a paste first and
    // pass only the closing keys here.
    console::push_keys(keys);
    // The old value must not show up as the offered reply: a lone Enter has to give "", not "old".
    std::string reply = "old";
    return prompt_line(prompt, reply, Prompt::search) ? reply : "cancelled";
}

TEST_F(Message, PromptLineEditing) {
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        std::string want;
    };
    // An extended key is two codes, 0 and a scan code, and both must be taken together or the
    // second would be typed as a character. The byte 200 opens a two-byte UTF-8 character, but a
    // control key follows it, so it is dropped and the "b" after it still counts.
    const Case cases[] = {
        {"plain", {'a', 'b', 'c', ENTER}, "abc"},
        {"empty", {ENTER}, ""},
        {"backspace", {'a', 'b', 'c', BACKSPACE, ENTER}, "ab"},
        {"backspace on empty", {BACKSPACE, BACKSPACE, 'x', ENTER}, "x"},
        {"control keys and high bytes ignored", {'a', TAB, 127, 200, ctrl('Q'), 'b', ENTER}, "ab"},
        {"other extended keys ignored, scan codes not typed",
         {'a', 0, F1, 0, PGUP, 0, INS, 'b', ENTER},
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prompted(c.keys), c.want);
        // Nothing may be left in the queue, or the next case would start with this case's leftover
        // keys.
        EXPECT_EQ(console::keys_pending(), 0);
    }
}

// The reply to a prompt that was answered with each of `earlier` before.
std::string after(std::initializer_list<std::string> earlier, std::initializer_list<int> keys) {
    cur_shell().message_line = MessageLine{};
    std::string reply;
    // Typing replaces the offered reply, so "first" and then "last" are stored as two replies and
    // not as "firstlast".
    for (const std::string& e : earlier) {
        console::push_text(e);
        console::push_keys({ENTER});
        prompt_line(" X? ", reply, Prompt::search);
    }
    console::push_keys(keys);
    // A cancelled prompt must leave the caller's string alone; this marker comes back in the
    // result to show it.
    reply = "untouched";
    return prompt_line(" X? ", reply, Prompt::search) ? reply : "cancelled " + reply;
}

TEST_F(Message, PromptKeys) {
    struct Case {
        const char* what;
        // Oldest first; the last one is what the prompt offers.
        std::initializer_list<std::string> earlier;
        std::initializer_list<int> keys;
        std::string want;
    };
    // In the UTF-8 case two Lefts step over "b" and the lambda, Delete removes both bytes of the
    // lambda, Left and Right pass over "a", and "x" lands between "a" and "b". In the case of "n"
    // and "o", two Ups and two Downs lead back to the typed "n", so "o" makes it "no". With "a",
    // "b", "b" one Up reaches "a", which a second stored "b" would prevent.
    const Case cases[] = {
        {"Esc cancels", {}, {'a', 'b', ESC}, "cancelled untouched"},
        {"Ctrl-G cancels", {}, {'a', ctrl('G')}, "cancelled untouched"},
        {"Esc cancels an offered reply", {"last"}, {ESC}, "cancelled untouched"},
        {"Left inserts before", {}, {'a', 'b', 'c', 0, LEFT, 'x', ENTER}, "abxc"},
        {"Home, Right", {}, {'a', 'b', 'c', 0, HOME, 0, RIGHT, 'x', ENTER}, "axbc"},
        {"End after Home", {}, {'a', 'b', 0, HOME, 0, END, 'x', ENTER}, "abx"},
        {"Delete at the cursor", {}, {'a', 'b', 'c', 0, HOME, 0, DEL, ENTER}, "bc"},
        {"Delete at the end does nothing", {}, {'a', 'b', 0, DEL, ENTER}, "ab"},
        {"Backspace before the cursor", {}, {'a', 'b', 'c', 0, LEFT, BACKSPACE, ENTER}, "ac"},
        {"Left and Backspace at the start do nothing",
         {},
         {'a', 0, LEFT, 0, LEFT, BACKSPACE, 'x', ENTER},
         "xa"},
        {"Right at the end does nothing", {}, {'a', 0, RIGHT, 'b', ENTER}, "ab"},
        {"whole UTF-8 characters",
         {},
         {'a', 0xce, 0xbb, 'b', 0, LEFT, 0, LEFT, 0, DEL, 0, LEFT, 0, RIGHT, 'x', ENTER},
         "axb"},
        {"Enter takes the offered reply", {"first", "last"}, {ENTER}, "last"},
        {"typing replaces it", {"last"}, {'n', 'e', 'w', ENTER}, "new"},
        {"Backspace edits it", {"last"}, {BACKSPACE, ENTER}, "las"},
        {"Left edits it", {"last"}, {0, LEFT, 'x', ENTER}, "lasxt"},
        {"Home edits it", {"last"}, {0, HOME, 0, DEL, ENTER}, "ast"},
        {"Up recalls the one before", {"first", "last"}, {0, UP, ENTER}, "first"},
        {"Up stops at the first", {"first", "last"}, {0, UP, 0, UP, 0, UP, ENTER}, "first"},
        {"Down comes back", {"first", "last"}, {0, UP, 0, DOWN, ENTER}, "last"},
        {"Down past the last is empty", {"first", "last"}, {0, DOWN, ENTER}, ""},
        {"Down brings back what was typed",
         {"first", "last"},
         {'n', 0, UP, 0, UP, 0, DOWN, 0, DOWN, 'o', ENTER},
         "no"},
        {"a recalled reply is edited, not replaced",
         {"first", "last"},
         {0, UP, 's', ENTER},
         "firsts"},
        {"a repeated reply is kept once", {"a", "b", "b"}, {0, UP, ENTER}, "a"},
        {"an empty reply is not kept", {"a", ""}, {ENTER}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(after(c.earlier, c.keys), c.want);
        EXPECT_EQ(console::keys_pending(), 0);
    }
}

TEST_F(Message, EachPromptKeepsItsOwnReplies) {
    cur_shell().message_line = MessageLine{};
    std::string reply;
    console::push_text("12");
    console::push_keys({ENTER});
    prompt_line(" Goto line # ", reply, Prompt::line_number);
    console::push_text("zz");
    console::push_keys({ESC}); // a cancelled reply is not kept
    prompt_line(" Goto line # ", reply, Prompt::line_number);
    console::push_keys({ENTER});
    prompt_line(" Search for: ", reply, Prompt::search);
    // The string still held "12" from the first prompt, so an empty one shows that the search
    // prompt offered nothing and wrote its own result.
    EXPECT_EQ(reply, "");
    console::push_keys({ENTER});
    prompt_line(" Goto line # ", reply, Prompt::line_number);
    // Enter takes "12" and not "zz": neither the cancelled reply nor the search prompt in between
    // changed what this kind of prompt offers.
    EXPECT_EQ(reply, "12");
}

TEST_F(Message, OfferedReplyShowsSelectedAndTheCursorFollowsEdits) {
    cur_shell().message_line = MessageLine{};
    console::push_text("abc");
    console::push_keys({ENTER});
    std::string reply;
    prompt_line(" Find? ", reply, Prompt::search);

    Stopped s = stop_when_keys_run_out({}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // The prompt text fills indexes 0 to 6, so the offered reply stands at 7 to 9 and the cursor
    // waits at index 10, which is column 11.
    EXPECT_EQ(s.rows[24].substr(0, 12), " Find? abc  ");
    for (int i = 7; i < 10; i++)
        EXPECT_EQ(s.attrs[i], colour_block) << i;
    EXPECT_EQ(s.attrs[10], colour_bar);
    EXPECT_EQ(s.cursor_x, 11);

    // The run before ended without Enter, so "abc" is still the offered reply here. Two Lefts take
    // the cursor from column 11 to 9.
    s = stop_when_keys_run_out({0, LEFT, 0, LEFT}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.attrs[7], colour_bar) << "an edited reply is no longer selected";
    EXPECT_EQ(s.cursor_x, 9);
}

TEST_F(Message, LongReplyScrollsWithTheCursor) {
    // A console 30 columns wide leaves 23 columns after " Find? ".
    reset(30, 25);
    open_text("(a)\n");
    std::string all;
    for (int i = 0; i < 40; i++)
        all += static_cast<char>('a' + i % 26);
    console::push_text(all);
    Stopped s = stop_when_keys_run_out({}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // One of the 23 columns is kept for the cursor after the text, so the last 22 of the 40
    // characters show, from index 18 on.
    EXPECT_EQ(s.rows[24], " Find? " + all.substr(18, 22) + " ");
    EXPECT_EQ(s.cursor_x, 30);
    // Home shows the start again, the cursor on its first character.
    console::push_text(all);
    // The text is queued again because the unfinished prompt stored no reply. Home puts the cursor
    // in column 8 and Right moves it to 9.
    s = stop_when_keys_run_out({0, HOME, 0, RIGHT}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // With the cursor near the start no column is needed for it at the end, so all 23 hold text.
    EXPECT_EQ(s.rows[24], " Find? " + all.substr(0, 23));
    EXPECT_EQ(s.cursor_x, 9);
    // A wide character is shown whole or not at all.
    console::push_text(all.substr(0, 22) + "\xe6\xbc\xa2z");
    s = stop_when_keys_run_out({}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // The reply takes 22 + 2 + 1 cells and the cursor one more, 26 in all, so three letters scroll
    // off and 19 remain before the wide character.
    EXPECT_EQ(s.rows[24], " Find? " + all.substr(3, 19) + "\xe6\xbc\xa2z ");
    console::push_text(all.substr(0, 22) + "\xe6\xbc\xa2z");
    s = stop_when_keys_run_out({0, HOME}, [] {
        std::string r;
        prompt_line(" Find? ", r, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // After 22 letters one column is left, too few for a wide character, so it stays blank.
    EXPECT_EQ(s.rows[24], " Find? " + all.substr(0, 22) + " ");
}

// Every command that asks: Esc leaves the document, the cursor, the texts
// searched for and the mode line as they were, with no notice.
TEST_F(Message, EveryPromptCanBeCancelled) {
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
    };
    // The last case marks the first character as a block before it asks for a name; its Left then
    // brings the cursor back to column 1, where the checks below expect it.
    const Case cases[] = {
        {"find", {ctrl('Q'), 'f', 'b', ESC}},
        {"find, Ctrl-G", {ctrl('Q'), 'f', 'b', ctrl('G')}},
        {"replace, at the search text", {ctrl('Q'), 'a', 'b', ESC}},
        {"replace, at the replacement", {ctrl('Q'), 'a', 'b', ENTER, ESC}},
        {"replace, Ctrl-G", {ctrl('Q'), 'a', 'b', ENTER, ctrl('G')}},
        {"mark all", {ctrl('Q'), 'v', 'b', ESC}},
        {"go to line", {ctrl('Q'), 'g', '3', ESC}},
        {"read a file", {ctrl('K'), 'r', 'x', ESC}},
        {"write the block, at the name",
         {ctrl('K'), 'b', 0, RIGHT, ctrl('K'), 'k', 0, LEFT, ctrl('K'), 'w', 'x', ESC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh editor, as the block marked in one would otherwise still be
        // there in the next.
        reset();
        open_text("(a)\n(b)\n(c)\n");
        // These differ from the "b" that the cases type, so a text stored too early shows. When
        // the replacement is cancelled, the search text has already been entered and must still be
        // dropped.
        cur_shell().search_text = "a";
        cur_shell().replace_text = "A";
        const std::string mode_line = row(25);
        console::push_keys(c.keys);
        // No further keys are added: this runs the editor on those queued above.
        run_keys({});
        EXPECT_EQ(document_text(), "(a)\n(b)\n(c)");
        EXPECT_EQ(cur_shell().search_text, "a");
        EXPECT_EQ(cur_shell().replace_text, "A");
        EXPECT_EQ(cur_shell().last_search_kind, 0);
        EXPECT_EQ(row(25), mode_line);
        EXPECT_EQ(cur_view().cursor.row, 1);
        EXPECT_EQ(cur_view().cursor.col, 1);
    }
}

TEST_F(Message, RepliesTakeUtf8CharactersAndPastes) {
    // λ is two bytes, 漢 three bytes in two cells.
    console::push_text("a\xce\xbb\xe6\xbc\xa2");
    EXPECT_EQ(prompted({ENTER}), "a\xce\xbb\xe6\xbc\xa2");
    console::push_text("a\xce\xbb\xe6\xbc\xa2");
    // Two Backspaces remove five bytes, three of the wide character and two of the lambda.
    EXPECT_EQ(prompted({BACKSPACE, BACKSPACE, 'b', ENTER}), "ab")
        << "Backspace takes whole characters";
    // A paste goes in without its line breaks and controls.
    console::push_paste("(de\tfun\r\n\xce\xbb)");
    // The tab, the carriage return and the line feed are left out; a line break taken as Enter
    // would have ended the reply early.
    EXPECT_EQ(prompted({ENTER}), "(defun\xce\xbb)");
    Stopped s = stop_when_keys_run_out({}, [] {
        console::push_text("x\xe6\xbc\xa2y");
        std::string reply;
        prompt_line(" Name? ", reply, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.cursor_x, 12) << "the wide character takes two cells";
    // The row is a byte string: these 12 bytes cover only 11 columns, as the wide character has
    // three bytes but two cells.
    EXPECT_EQ(s.rows[24].substr(0, 12), " Name? x\xe6\xbc\xa2y");
}

TEST_F(Message, BackspaceErasesTheLastCharacterFromTheScreen) {
    Stopped s = stop_when_keys_run_out({'a', 'b', 'c', BACKSPACE}, [] {
        std::string reply;
        prompt_line(" Name? ", reply, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // The cell that held "c" must be blank again, not merely passed over by the cursor.
    EXPECT_EQ(s.rows[24].substr(0, 12), " Name? ab   ");
    EXPECT_EQ(s.cursor_x, 10);
    EXPECT_EQ(s.cursor_y, 25);
}

TEST_F(Message, BackspaceOverAWideCharacterErasesBothItsCells) {
    Stopped s = stop_when_keys_run_out({}, [] {
        console::push_text("a\xe6\x97\xa5\xe6\x9c\xac");
        console::push_keys({BACKSPACE});
        std::string reply;
        prompt_line(" Search for: ", reply, Prompt::search);
    });
    ASSERT_TRUE(s.ran_out);
    // Every cell after the reply is a blank: no half of the wide character
    // erased is left, which a terminal would show as a stray character.
    EXPECT_EQ(s.rows[24], " Search for: a\xe6\x97\xa5" + std::string(64, ' '));
    // The prompt takes 13 columns, "a" one and the wide character left two, so the cursor stands
    // in column 17 and 64 blanks fill the row from there.
    EXPECT_EQ(s.cursor_x, 17);
}

TEST_F(Message, ReplyHoldsAtMost63Characters) {
    std::string all;
    for (int i = 0; i < 90; i++)
        all += static_cast<char>('a' + i % 26);

    // A short prompt: the reply limit stops the typing.
    console::push_text(all);
    console::push_keys({ENTER});
    std::string reply;
    prompt_line(" X? ", reply, Prompt::search);
    EXPECT_EQ(reply, all.substr(0, prompt_max));

    // A long prompt: the reply scrolls within the row, its end and the
    // cursor in view; Backspace then works from there.
    cur_shell().message_line = MessageLine{};
    console::push_text(all);
    Stopped s = stop_when_keys_run_out({}, [] {
        std::string r;
        prompt_line(" Output file name? ", r, Prompt::save_name);
    });
    ASSERT_TRUE(s.ran_out);
    // The prompt takes 19 of the 80 columns and the cursor one, which leaves 60 for the reply. Of
    // its 63 characters the first three are scrolled off.
    EXPECT_EQ(s.rows[24].substr(19, 60), all.substr(3, 60));
    EXPECT_EQ(s.rows[24][79], ' ');
    EXPECT_EQ(s.cursor_x, 80);
    EXPECT_EQ(s.cursor_y, 25);
    console::push_text(all);
    console::push_keys({BACKSPACE, '!', ENTER});
    prompt_line(" Output file name? ", reply, Prompt::save_name);
    // Characters past the limit were dropped as they came, so Backspace removes the 63rd and "!"
    // takes its place.
    EXPECT_EQ(reply, all.substr(0, prompt_max - 1) + "!");
}

TEST_F(Message, NoticeReturnsTheKeyAndZeroForAnExtendedKey) {
    console::push_keys({'q'});
    EXPECT_EQ(show_message(" Note "), 'q');
    console::push_keys({0, F3, 'z'});
    EXPECT_EQ(show_message(" Note "), 0);
    EXPECT_EQ(console::keys_pending(), 1); // the scan code was read, 'z' was not
    EXPECT_EQ(show_message(" Note "), 'z');
    console::con.bells_rung = 0;
    console::push_keys({'y', 0, UP});
    // The answer comes back in upper case, so a caller need compare with one letter only.
    EXPECT_EQ(ask_question(" Sure? "), 'Y');
    EXPECT_EQ(ask_question(" Sure? "), 0);
    // Two questions ring four times in all, counted from the zero set above.
    EXPECT_EQ(console::con.bells_rung, 4);
    EXPECT_EQ(console::keys_pending(), 0);
}

TEST_F(Message, ModeLineAndCursorComeBackWhole) {
    // The cursor leaves its starting place first, so that a cursor put back to row 1, column 1
    // would be noticed.
    run_keys({0, DOWN, 0, RIGHT});
    const std::string mode_line = row(25);
    const std::string status = row(1);
    const int x = console::cursor_column(), y = console::cursor_row();

    console::push_keys({'k'});
    show_message(" A notice that covers the whole mode line.  Press any key... ");
    EXPECT_EQ(row(25), mode_line);
    console::push_keys({'a', 'b', ENTER});
    std::string reply;
    prompt_line(" New file name? ", reply, Prompt::open_name);
    EXPECT_EQ(row(25), mode_line);
    EXPECT_EQ(row(1), status);
    EXPECT_EQ(console::cursor_column(), x);
    EXPECT_EQ(console::cursor_row(), y);
    // The "a" and "b" typed at the prompt went to the reply and did not move the cursor in the
    // document.
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 2);
}

TEST_F(Message, MessageShownInTextColourWhenColoursAreOffEchoAlwaysInBar) {
    for (int on : {1, 0}) {
        SCOPED_TRACE(on ? "colours on" : "colours off");
        cur_screen().colour_on = on;
        // Only the prompt text and the blank part of the line change with the setting. Index 1
        // lies in the prompt, 40 beyond the reply, and 7 and 8 hold the typed "a" and "b".
        const unsigned char message_colour = on ? colour_bar : colour_text;
        Stopped s = stop_when_keys_run_out({'a', 'b'}, [] {
            std::string r;
            prompt_line(" Find? ", r, Prompt::search);
        });
        ASSERT_TRUE(s.ran_out);
        EXPECT_EQ(s.attrs[1], message_colour) << "prompt text";
        EXPECT_EQ(s.attrs[40], message_colour) << "blank bar";
        EXPECT_EQ(s.attrs[7], colour_bar) << "echo";
        EXPECT_EQ(s.attrs[8], colour_bar) << "echo";
    }
}

TEST_F(Message, LongMessageIsCutToTheLine) {
    const std::string text(100, 'm');
    Stopped s = stop_when_keys_run_out({}, [&] { show_message(text); });
    ASSERT_TRUE(s.ran_out);
    // The cut is at 79 and not 80, which leaves the last column blank for the waiting cursor.
    EXPECT_EQ(s.rows[24], std::string(79, 'm') + " ");
    EXPECT_EQ(s.cursor_x, 80);
    EXPECT_EQ(fit_message(text).size(), 79u);
    EXPECT_EQ(fit_message("short"), "short");
}

} // namespace
