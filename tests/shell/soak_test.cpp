// The soak: a long seeded stream of mixed keys (typing, motion, line
// surgery, undo and redo, blocks, filters, search, mark all, re-analysis) over the
// sample program, with the line list checked after every command. Between
// chunks of keys a pause writes the recovery file, which must hold the text
// as it was, or is killed while it writes, which must leave the previous
// file whole. TESSALY_SOAK_KEYS sets the number of key codes (make soak runs
// more); TESSALY_SOAK_SEED the seed.
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/on_disk.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "store/recovery.h"
#include "store/save.h"
#include "support/editor.h"
#include "support/list_check.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace testing_support;

namespace {

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

// Writes a script of mixed keys, each sequence whole (prompts answered with
// Enter). Keys that leave, save or load (Esc, Alt-X, F2, F3) are never pressed.
class KeyMix {
  public:
    explicit KeyMix(unsigned seed) : rng(seed) {}

    // Appends one whole sequence to keys.
    void add(std::string& keys) {
        int pick = below(100);
        if (pick < 34)
            typing(keys);
        else if (pick < 55)
            motion(keys);
        else if (pick < 60)
            block(keys);
        else if (pick < 78)
            surgery(keys);
        else if (pick < 84)
            filters(keys);
        else if (pick < 93)
            search(keys);
        else if (pick < 96)
            mark(keys);
        else
            extended(keys, 63); // F5
    }

  private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    static void extended(std::string& keys, int scan) {
        keys += '\0';
        keys += static_cast<char>(scan);
    }
    void word(std::string& keys) {
        static const char* const words[] = {"defun", "(", ")",   "item",  "x",
                                            "\"",    ";", "nil", "stock", "zz"};
        keys += words[below(10)];
    }
    void typing(std::string& keys) {
        static const char alphabet[] = "()(); \"\\abcxyz019-'*";
        for (int n = 1 + below(8); n > 0; n--)
            keys += alphabet[below(sizeof alphabet - 1)];
    }
    void motion(std::string& keys) {
        static const int scans[] = {71, 72, 73, 75, 77, 79, 80, 81, 115, 116, 117, 118, 119, 132};
        static const char controls[] = {1, 3, 4, 5, 6, 9, 18, 19, 23, 24, 26};
        int pick = below(30);
        if (pick < 14) {
            extended(keys, scans[pick]);
        } else if (pick < 25) {
            keys += controls[pick - 14];
        } else {
            keys += "\x11g" + std::to_string(1 + below(400)) + "\r"; // go to line
        }
    }
    void surgery(std::string& keys) {
        // Ctrl-U and Ctrl-Q U undo and redo.
        static const char* const edits[] = {"\r",   "\b",    "\x07", "\x14", "\x19",
                                            "\x0e", "\x11y", "\x7f", "\x15", "\x11u"};
        int pick = below(14);
        if (pick < 10) {
            keys += edits[pick];
        } else if (pick == 10) {
            extended(keys, 83); // Del
        } else if (pick == 11) {
            extended(keys, 82); // Ins
        } else if (pick == 12) {
            extended(keys, 71); // join with the line above
            keys += '\b';
        } else {
            extended(keys, 79); // join the next line
            extended(keys, 83);
        }
    }
    // Ctrl-K B, K, C, V, Y, T and H, Ctrl-Q B and K (never W or R, which name files).
    void block(std::string& keys) {
        static const char* const commands[] = {"\x0b"
                                               "b",
                                               "\x0b"
                                               "k",
                                               "\x0b"
                                               "c",
                                               "\x0b"
                                               "v",
                                               "\x0b"
                                               "y",
                                               "\x0b"
                                               "t",
                                               "\x0b"
                                               "h",
                                               "\x11"
                                               "b",
                                               "\x11"
                                               "k"};
        keys += commands[below(9)];
    }
    void filters(std::string& keys) {
        static const int scans[] = {64, 65, 66, 67, 108, 59}; // F6 F7 F8 F9 Alt-F5 F1
        extended(keys, scans[below(6)]);
    }
    void search(std::string& keys) {
        int pick = below(3);
        if (pick == 0) {
            keys += "\x11"
                    "f";
            word(keys);
            keys += '\r';
        } else if (pick == 1) {
            keys += "\x11"
                    "a";
            word(keys);
            keys += '\r';
            word(keys);
            keys += '\r';
        } else {
            keys += '\x0c'; // repeat
        }
    }
    void mark(std::string& keys) {
        keys += "\x11v";
        word(keys);
        keys += '\r';
    }

    std::mt19937 rng;
};

// Enough Enters to end a prompt a notice left open at the end of a chunk.
constexpr int prompt_tail = 70;

// What a save of the document writes.
std::string saved_bytes() {
    std::string out;
    put_document_bytes(
        [](void* to, const char* c, std::size_t n) {
            static_cast<std::string*>(to)->append(c, n);
            return true;
        },
        &out);
    return out;
}

// The recovery file's text, or "" when there is none whole.
std::string recovery_text() {
    Recovered r;
    return read_recovery(recovery_path(cur_store().file_name), r) == RecoveryRead::ok ? r.text : "";
}

// A pause after a chunk of keys: the recovery file is written, or the
// write is killed. Empty, or what is wrong.
std::string pause_for_recovery(bool kill) {
    Editor& ed = cur_editor();
    RecoveryWriter& w = cur_store().disk.writer;
    if (w.child > 0) wait_recovery_write(w); // one the keys started
    const std::string before = recovery_text();
    const std::string text = saved_bytes();
    ed.shell.frozen_ms += recovery_delay_ms;
    disk_work(ed, ed.shell.frozen_ms);
    if (w.child <= 0) return ""; // nothing unsaved
    if (kill) ::kill(w.child, SIGKILL);
    const RecoveryState state = wait_recovery_write(w);
    const std::string after = recovery_text();
    if (state == RecoveryState::written && after != text) return "the recovery file lost text";
    if (state != RecoveryState::written && after != before)
        return "a killed write did not leave the previous recovery file";
    return "";
}

void open_sample() {
    reset();
    std::string sample = read_file(TESSALY_SOURCE_DIR "/examples/sample.lsp");
    open_text(sample, "sample.lsp");
}

TEST(Soak, MixedKeysKeepTheListWhole) {
    const long total = env_number("TESSALY_SOAK_KEYS", 300000);
    const unsigned seed = static_cast<unsigned>(env_number("TESSALY_SOAK_SEED", 20240611));
    SCOPED_TRACE("seed " + std::to_string(seed));
    KeyMix mix(seed);
    open_sample();
    long done = 0;
    int restarts = 0;
    int chunks = 0, pauses = 0, kills = 0;
    while (done < total) {
        std::string keys;
        while (keys.size() < 400)
            mix.add(keys);
        console::push_text(keys);
        console::push_text(std::string(prompt_tail, '\r'));
        std::string fault;
        try {
            fault = run_checked_keys(prompt_tail);
        } catch (const console::KeysExhausted&) {
        } catch (const ProgramExit& x) {
            // COMPRESS with every line hidden ends the editor; start afresh.
            ASSERT_EQ(x.status, 1) << x.output;
            open_sample();
            restarts++;
        }
        ASSERT_EQ(fault, "") << "after about " << done << " keys";
        while (console::keys_pending() > 0)
            console::getch();
        done += static_cast<long>(keys.size());
        if (++chunks % 4 == 0) {
            const bool kill = chunks % 16 == 0;
            ASSERT_EQ(pause_for_recovery(kill), "") << "after about " << done << " keys";
            pauses++;
            kills += kill;
        }
    }
    std::printf("soak: %ld keys, %d restarts, %d lines, saved %d, %d pauses for a recovery "
                "write (%d of them killed)\n",
                done, restarts, cur_store().line_count, cur_store().saved, pauses, kills);
    RecordProperty("keys", std::to_string(done));
    RecordProperty("restarts", std::to_string(restarts));
}

} // namespace
