// The message line: notices, questions and the prompt's line editor, and
// the mode line handed back afterwards.
#include "screen/colours.h"
#include "screen/cursor.h"
#include "shell/message.h"
#include "support/editor.h"

using namespace testing_support;

namespace {

class Message : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        open_text("(a)\n(b)\n(c)\n");
    }
};

std::string prompted(std::initializer_list<int> keys, const std::string& prompt = " X? ") {
    console::push_keys(keys);
    std::string reply = "old";
    prompt_line(prompt, reply);
    return reply;
}

TEST_F(Message, PromptLineEditing) {
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        std::string want;
    };
    const Case cases[] = {
        {"plain", {'a', 'b', 'c', ENTER}, "abc"},
        {"empty", {ENTER}, ""},
        {"backspace", {'a', 'b', 'c', BACKSPACE, ENTER}, "ab"},
        {"backspace on empty", {BACKSPACE, BACKSPACE, 'x', ENTER}, "x"},
        {"escape ignored", {'a', ESC, 'b', ESC, ENTER}, "ab"},
        {"control keys and high bytes ignored", {'a', TAB, 127, 200, ctrl('Q'), 'b', ENTER}, "ab"},
        {"extended keys ignored, scan codes not typed",
         {'a', 0, F1, 0, LEFT, 0, 'H', 'b', ENTER},
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prompted(c.keys), c.want);
        EXPECT_EQ(console::keys_pending(), 0);
    }
}

TEST_F(Message, RepliesTakeUtf8CharactersAndPastes) {
    // λ is two bytes, 漢 three bytes in two cells.
    console::push_text("a\xce\xbb\xe6\xbc\xa2");
    EXPECT_EQ(prompted({ENTER}), "a\xce\xbb\xe6\xbc\xa2");
    console::push_text("a\xce\xbb\xe6\xbc\xa2");
    EXPECT_EQ(prompted({BACKSPACE, BACKSPACE, 'b', ENTER}), "ab")
        << "Backspace takes whole characters";
    // A paste goes in without its line breaks and controls.
    console::push_paste("(de\tfun\r\n\xce\xbb)");
    EXPECT_EQ(prompted({ENTER}), "(defun\xce\xbb)");
    Stopped s = stop_when_keys_run_out({}, [] {
        console::push_text("x\xe6\xbc\xa2y");
        std::string reply;
        prompt_line(" Name? ", reply);
    });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.cursor_x, 12) << "the wide character takes two cells";
    EXPECT_EQ(s.rows[24].substr(0, 12), " Name? x\xe6\xbc\xa2y");
}

TEST_F(Message, BackspaceErasesTheLastCharacterFromTheScreen) {
    Stopped s = stop_when_keys_run_out({'a', 'b', 'c', BACKSPACE}, [] {
        std::string reply;
        prompt_line(" Name? ", reply);
    });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(0, 12), " Name? ab   ");
    EXPECT_EQ(s.cursor_x, 10);
    EXPECT_EQ(s.cursor_y, 25);
}

TEST_F(Message, BackspaceOverAWideCharacterErasesBothItsCells) {
    Stopped s = stop_when_keys_run_out({}, [] {
        console::push_text("a\xe6\x97\xa5\xe6\x9c\xac");
        console::push_keys({BACKSPACE});
        std::string reply;
        prompt_line(" Search for: ", reply);
    });
    ASSERT_TRUE(s.ran_out);
    // Every cell after the reply is a blank: no half of the wide character
    // erased is left, which a terminal would show as a stray character.
    EXPECT_EQ(s.rows[24], " Search for: a\xe6\x97\xa5" + std::string(64, ' '));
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
    prompt_line(" X? ", reply);
    EXPECT_EQ(reply, all.substr(0, prompt_max));

    // A long prompt: the echo stops left of column 80 and the reply with it;
    // Backspace then works from there.
    console::push_text(all);
    Stopped s = stop_when_keys_run_out({}, [] {
        std::string r;
        prompt_line(" Output file name? ", r);
    });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(19, 60), all.substr(0, 60));
    EXPECT_EQ(s.rows[24][79], ' ');
    EXPECT_EQ(s.cursor_x, 80);
    EXPECT_EQ(s.cursor_y, 25);
    console::push_text(all);
    console::push_keys({BACKSPACE, '!', ENTER});
    prompt_line(" Output file name? ", reply);
    EXPECT_EQ(reply, all.substr(0, 59) + "!");
}

TEST_F(Message, NoticeReturnsTheKeyAndZeroForAnExtendedKey) {
    console::push_keys({'q'});
    EXPECT_EQ(show_message(" Note "), 'q');
    console::push_keys({0, F3, 'z'});
    EXPECT_EQ(show_message(" Note "), 0);
    EXPECT_EQ(console::keys_pending(), 1); // the scan code was read, 'z' was not
    EXPECT_EQ(show_message(" Note "), 'z');
    console::bells_rung = 0;
    console::push_keys({'y', 0, UP});
    EXPECT_EQ(ask_question(" Sure? "), 'Y');
    EXPECT_EQ(ask_question(" Sure? "), 0);
    EXPECT_EQ(console::bells_rung, 4);
    EXPECT_EQ(console::keys_pending(), 0);
}

TEST_F(Message, ModeLineAndCursorComeBackWhole) {
    run_keys({0, DOWN, 0, RIGHT});
    const std::string mode_line = row(25);
    const std::string status = row(1);
    const int x = console::cursor_column(), y = console::cursor_row();

    console::push_keys({'k'});
    show_message(" A notice that covers the whole mode line.  Press any key... ");
    EXPECT_EQ(row(25), mode_line);
    console::push_keys({'a', 'b', ENTER});
    std::string reply;
    prompt_line(" New file name? ", reply);
    EXPECT_EQ(row(25), mode_line);
    EXPECT_EQ(row(1), status);
    EXPECT_EQ(console::cursor_column(), x);
    EXPECT_EQ(console::cursor_row(), y);
    EXPECT_EQ(cur_row, 2);
    EXPECT_EQ(cur_col, 2);
}

TEST_F(Message, MessageShownInTextColourWhenColoursAreOffEchoAlwaysInBar) {
    for (int on : {1, 0}) {
        SCOPED_TRACE(on ? "colours on" : "colours off");
        colour_on = on;
        const unsigned char message_colour = on ? colour_bar : colour_text;
        Stopped s = stop_when_keys_run_out({'a', 'b'}, [] {
            std::string r;
            prompt_line(" Find? ", r);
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
    EXPECT_EQ(s.rows[24], std::string(79, 'm') + " ");
    EXPECT_EQ(s.cursor_x, 80);
    EXPECT_EQ(fit_message(text).size(), 79u);
    EXPECT_EQ(fit_message("short"), "short");
}

} // namespace
