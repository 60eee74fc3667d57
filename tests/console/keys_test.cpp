#include "console/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace console::keys;

// The mark keeps scan codes apart from characters: the Up arrow is scan 72, which is also the
// letter 'H'.
constexpr int ext(int scan) {
    return extended | scan;
}

struct SeqCase {
    const char* seq;
    int expected;
};

// What terminals send for the keys the editor binds, in the forms of xterm
// (and tmux, screen), rxvt, PuTTY and the Linux console.
TEST(DecodeSequence, KnownKeys) {
    const SeqCase cases[] = {
        {"\x1b", 27}, // Esc alone
        {"\x1b[A", ext(72)},
        {"\x1bOA", ext(72)},
        {"\x1b[B", ext(80)},
        {"\x1b[C", ext(77)},
        {"\x1b[D", ext(75)},
        {"\x1bOD", ext(75)},
        {"\x1b[H", ext(71)},
        {"\x1b[F", ext(79)},
        {"\x1bOH", ext(71)},
        {"\x1bOF", ext(79)},
        {"\x1b[1~", ext(71)},
        {"\x1b[4~", ext(79)},
        {"\x1b[7~", ext(71)},
        {"\x1b[8~", ext(79)},
        {"\x1b[5~", ext(73)},
        {"\x1b[6~", ext(81)},
        {"\x1b[2~", ext(82)},
        {"\x1b[3~", ext(83)},
        {"\x1b[1;5D", ext(115)},
        {"\x1b[1;5C", ext(116)},
        {"\x1b[1;5F", ext(117)},
        {"\x1b[6;5~", ext(118)},
        {"\x1b[1;5H", ext(119)},
        {"\x1b[5;5~", ext(132)},
        {"\x1b[5D", ext(115)}, // old xterm: modifier as the only parameter
        {"\x1bOd", ext(115)},
        {"\x1bOc", ext(116)}, // rxvt Ctrl-arrows
        {"\x1b[5^", ext(132)},
        {"\x1b[6^", ext(118)}, // rxvt Ctrl-PgUp/PgDn
        {"\x1bO5D", ext(115)}, // modifier digit in an SS3 form
        {"\x1b[1;2A", ext(72)},
        {"\x1b[a", ext(72)}, // Shift leaves arrows alone
        {"\x1bOP", ext(59)},
        {"\x1bOS", ext(62)},
        {"\x1b[11~", ext(59)},
        {"\x1b[15~", ext(63)},
        {"\x1b[17~", ext(64)},
        {"\x1b[21~", ext(68)},
        {"\x1b[23~", ext(133)},
        {"\x1b[24~", ext(134)},
        {"\x1b[[A", ext(59)},
        {"\x1b[[E", ext(63)},
        {"\x1b[15;3~", ext(108)},
        {"\x1b[1;3P", ext(104)},
        {"\x1b[15;2~", ext(88)},
        {"\x1b[15;5~", ext(98)},
        {"\x1bx", ext(45)},
        {"\x1bX", ext(45)},
        {"\x1bq", ext(16)},
        {"\x1bm", ext(50)},
        {"\x1bn", ext(49)}, // Alt-N, Alt-P, Alt-L: the documents
        {"\x1bp", ext(25)},
        {"\x1bl", ext(38)},
        {"\x1b[1;3C", ext(157)}, // Alt with the cursor keys: the form motions
        {"\x1b[1;3D", ext(155)},
        {"\x1b[1;3A", ext(152)},
        {"\x1b[1;3B", ext(160)},
        {"\x1b(", ext(128)}, // Alt with the brackets: slurp and barf
        {"\x1b)", ext(129)},
        {"\x1b{", ext(26)},
        {"\x1b}", ext(27)},
        {"\x1b"
         "1",
         ext(120)},
        {"\x1b\x7f", ext(14)},
        {"\x1b[Z", ext(15)},
        {"\x1bOM", 13},
        {"\x1bOp", '0'},
        {"\x1bOk", '+'},
    };
    for (const SeqCase& c : cases) {
        std::string seq = c.seq;
        SCOPED_TRACE(testing::PrintToString(seq));
        EXPECT_EQ(decode_sequence(seq), c.expected);
    }
}

// Sequences no key of the editor sends are swallowed, never taken as Esc.
TEST(DecodeSequence, UnknownSequencesAreSwallowed) {
    // Besides keys without a binding these include a sequence cut short, a modifier out of range
    // (20) and one parameter too many.
    const char* cases[] = {"\x1b[99~", "\x1b[<0;10;5M", "\x1b[I",      "\x1b[O",   "\x1b[?1;2c",
                           "\x1b[E",   "\x1b[1;20A",    "\x1b[1;5E",   "\x1bOE",   "\x1b!",
                           "\x1b[",    "\x1b[[Z",       "\x1b[2;3;4~", "\x1b\x13", "\x1b[25~"};
    for (const char* c : cases) {
        std::string seq = c;
        SCOPED_TRACE(testing::PrintToString(seq));
        EXPECT_EQ(decode_sequence(seq), unknown);
    }
}

// Where one key's bytes end, so the rest of the input is read as keys.
TEST(SequenceEnd, DelimitsOneKey) {
    // An end of 0 means the bytes so far may still grow into a longer sequence, as a lone Esc may.
    // A control byte cannot belong to a sequence and ends it early: "\x1b[1;5\x13" ends at 5,
    // which leaves the 0x13 to be read as Ctrl-S.
    const struct {
        std::string seq;
        int end;
    } cases[] = {
        {"\x1b", 0},       {"\x1b[", 0},        {"\x1b[1;5", 0},     {"\x1b[1;5D", 6},
        {"\x1b[99~", 5},   {"\x1b[<0;1;1M", 9}, {"\x1bO", 0},        {"\x1bOA", 3},
        {"\x1bO5", 0},     {"\x1bO5D", 4},      {"\x1b[[", 0},       {"\x1b[[A", 4},
        {"\x1bx", 2},      {"\x1b\x1b", 1},     {"\x1b[1;5\x13", 5}, {"\x1bO\x1b", 2},
        {"\x1b[15;3~", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.seq));
        EXPECT_EQ(sequence_end(c.seq), c.end);
    }
}

// xterm's SGR mouse reports: the button, motion and wheel bits, and the
// forms that are no report the editor uses.
TEST(DecodeMouse, Reports) {
    using console::MouseEvent;
    using console::MouseKind;
    // The low two bits of the first number are the button, 16 is Ctrl, 32 motion and 64 the wheel.
    // So 32 is a drag with button 0, while 35 is 32 + 3, where 3 means no button. Columns and rows
    // count from 1, so a 0 in either is refused.
    const struct {
        const char* seq;
        bool ok;
        MouseEvent event;
    } cases[] = {
        {"\x1b[<0;10;5M", true, {MouseKind::press, 0, 10, 5}},
        {"\x1b[<0;10;5m", true, {MouseKind::release, 0, 10, 5}},
        {"\x1b[<2;1;1M", true, {MouseKind::press, 2, 1, 1}},
        {"\x1b[<32;300;200M", true, {MouseKind::drag, 0, 300, 200}},
        {"\x1b[<16;4;4M", true, {MouseKind::press, 0, 4, 4}}, // Ctrl held: still a press
        {"\x1b[<64;7;8M", true, {MouseKind::wheel_up, 0, 7, 8}},
        {"\x1b[<65;7;8M", true, {MouseKind::wheel_down, 0, 7, 8}},
        {"\x1b[<66;7;8M", false, {}}, // the sideways wheel
        {"\x1b[<35;7;8M", false, {}}, // motion with no button held
        {"\x1b[<3;7;8M", false, {}},
        {"\x1b[<128;7;8M", false, {}},
        {"\x1b[<0;0;5M", false, {}},
        {"\x1b[<0;5;0M", false, {}},
        {"\x1b[<0;5M", false, {}},
        {"\x1b[<0;5;5;5M", false, {}},
        {"\x1b[<0;;5M", false, {}},
        {"\x1b[<0;5;5X", false, {}},
        {"\x1b[<-1;5;5M", false, {}},
        {"\x1b[0;5;5M", false, {}},
        {"\x1b[M !!", false, {}},
        {"\x1b[<0;99999;5M", false, {}},
    };
    for (const auto& c : cases) {
        std::string seq = c.seq;
        SCOPED_TRACE(testing::PrintToString(seq));
        // No expected event has a 9 in it, so a number the decoder fails to set shows up in the
        // comparison.
        MouseEvent got{MouseKind::release, 9, 9, 9};
        ASSERT_EQ(decode_mouse(seq, got), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.event);
        }
    }
}

TEST(DecodeCapability, TerminfoNames) {
    // Function keys above 12 stand for modified ones in blocks of twelve: kf17 is 12 + 5,
    // Shift-F5, kf29 is 24 + 5, Ctrl-F5, and kf53 is 48 + 5, Alt-F5. A digit after a name such as
    // kLFT is the xterm modifier, so 5 is Ctrl and 9 is out of range.
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"kcuu1", ext(72)},  {"kcud1", ext(80)},  {"kcub1", ext(75)},  {"kcuf1", ext(77)},
        {"khome", ext(71)},  {"kend", ext(79)},   {"kpp", ext(73)},    {"knp", ext(81)},
        {"kich1", ext(82)},  {"kdch1", ext(83)},  {"kbs", 8},          {"kent", 13},
        {"kf1", ext(59)},    {"kf10", ext(68)},   {"kf11", ext(133)},  {"kf12", ext(134)},
        {"kf17", ext(88)},   {"kf29", ext(98)},   {"kf53", ext(108)},  {"kLFT5", ext(115)},
        {"kRIT5", ext(116)}, {"kEND5", ext(117)}, {"kNXT5", ext(118)}, {"kHOM5", ext(119)},
        {"kPRV5", ext(132)}, {"kLFT", ext(75)},   {"kLFT3", ext(155)}, {"kDC", ext(83)},
        {"kUP5", ext(141)},  {"kDN5", ext(145)},  {"kxyz", unknown},   {"kf0", unknown},
        {"kf64", unknown},   {"kLFT9", unknown},  {"kf5x", unknown},   {"", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_capability(c.name), c.expected);
    }
}

TEST(DecodeCapability, EveryListedNameDecodes) {
    std::set<std::string> seen;
    for (const std::string& name : capability_names()) {
        SCOPED_TRACE(name);
        // Ties the list of names to the decoder, so a name added to the list alone fails here.
        EXPECT_NE(decode_capability(name), unknown);
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
    }
}

TEST(DecodeByte, ControlAndBackspace) {
    // Terminals send either 127 or 8 for Backspace, and both must give 8.
    const struct {
        int byte;
        int expected;
    } cases[] = {
        {127, 8}, {8, 8},   {0, unknown}, {13, 13},   {9, 9},
        {1, 1},   {19, 19}, {17, 17},     {3, 3},     {26, 26},
        {22, 22}, {25, 25}, {'a', 'a'},   {200, 200}, {256, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(decode_byte(c.byte), c.expected);
    }
}

TEST(ScanCode, ModifiersPickTheirBlock) {
    EXPECT_EQ(scan_code(Named::left, mod_ctrl | mod_alt), ext(115)); // Ctrl wins
    // F1 to F10 run on from the first code of their block, so Alt-F10 is 104 + 9 = 113. F11 and
    // F12 lie outside these blocks, and F13 has no code.
    EXPECT_EQ(scan_code(named_f(1), mod_shift), ext(84));
    EXPECT_EQ(scan_code(named_f(10), mod_alt), ext(113));
    EXPECT_EQ(scan_code(named_f(12), mod_ctrl), ext(138));
    EXPECT_EQ(scan_code(named_f(13), 0), unknown);
}

} // namespace

// Esc in front of a cursor key's own sequence (Esc Esc [ C) is that key with
// Alt, as the xterm form of it is.
TEST(WithAlt, EscBeforeACursorKey) {
    for (const char* seq : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(seq)));
        std::string modified = std::string("\x1b[1;3") + seq[2];
        EXPECT_EQ(with_alt(decode_sequence(seq)), decode_sequence(modified));
    }
}
