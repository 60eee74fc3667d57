#include "support/editor.h"
#include "support/fresh_editor.h"

#include "screen/view.h"
#include "shell/editor.h"
#include "support/list_check.h"

#include "screen/cursor.h"
#include "screen/rows.h"
#include "shell/edit.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "shell/startup.h"
#include "store/lines.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// The run's own scratch folder. A folder of an earlier run that had the same
// process id would leave its files in the way of this run's: it goes when
// this run first needs one. It goes again when the run ends.
const fs::path& run_dir() {
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Cleanup cleanup{[] {
        fs::path root = fs::temp_directory_path() / ("tessaly-tests-" + std::to_string(getpid()));
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directories(root / "home");
        return root;
    }()};
    return cleanup.path;
}

// The home directory, where an emergency copy goes when the document's own
// directory takes no new file, is a folder of the run's: no test writes to
// the real one.
[[maybe_unused]] const bool home_in_run_dir = setenv("HOME", (run_dir() / "home").c_str(), 1) == 0;

fs::path temp_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = run_dir() / name;
    fs::create_directories(dir);
    return dir;
}

} // namespace

void reset(int width, int height) {
    console::use_memory(width, height);
    reset_editor();
    cur_shell().exit_throws = 1;
    // Time stands still unless a test moves it.
    cur_shell().clock_frozen = true;
}

std::string temp_path(const std::string& leaf) {
    return (temp_dir() / leaf).string();
}

std::string write_temp(const std::string& leaf, const std::string& content) {
    std::string path = temp_path(leaf);
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void open_path(const char* path) {
    start_editor(path);
    finish_start_up();
}

void finish_start_up() {
    bring_analysis_up_to_date();
}

void open_text(const std::string& content, const std::string& leaf) {
    std::string path = write_temp(leaf, content);
    open_path(path.c_str());
}

// ProgramExit is not caught here, so a script that ends the program unexpectedly fails its test;
// run_to_exit is for scripts meant to end it.
static void run_loop() {
    try {
        command_loop();
    } catch (const console::KeysExhausted&) {
    }
}

void run_keys(std::initializer_list<int> keys) {
    console::push_keys(keys);
    run_loop();
}

void run_text(const std::string& text) {
    console::push_text(text);
    run_loop();
}

// When the keys run out first, ended stays false and status stays -1, so callers check ended
// before the rest.
Ending run_to_exit(std::initializer_list<int> keys) {
    console::push_keys(keys);
    Ending e;
    try {
        command_loop();
    } catch (const console::KeysExhausted&) {
    } catch (const ProgramExit& x) {
        e.ended = true;
        e.status = x.status;
        e.output = x.output;
    }
    return e;
}

std::string row(int y) {
    return console::row_text(y);
}
std::string row_span(int y, int x, int n) {
    std::string s;
    // Stops at the last column, so a span reaching past the edge comes back shorter than n cells.
    for (int i = x; i < x + n && i <= console::cols(); i++)
        s += console::cell_text(console::cell_at(i, y));
    return s;
}
unsigned char attr_at(int x, int y) {
    return console::cell_at(x, y).attr;
}
char32_t ch_at(int x, int y) {
    return console::cell_at(x, y).ch;
}

std::string ascii_view(const std::string& line) {
    const auto width = static_cast<std::size_t>(cur_view().right_edge - cur_view().gutter);
    const auto left = static_cast<std::size_t>(cur_view().left_col.n);
    std::string shown = left < line.size() ? line.substr(left, width) : "";
    shown.resize(width, ' ');
    if (line.size() > left + width) shown.replace(width - 1, 1, "\u00BB");
    if (left > 0 && !line.empty()) shown.replace(0, 1, "\u00AB");
    return shown;
}

void cursor_at(int row, int32_t index) {
    set_row(row);
    set_col(index + 1);
}

std::string numbered(int n, const char* every_third) {
    std::string doc;
    for (int i = 1; i <= n; i++)
        doc += (every_third && i % 3 == 0) ? std::string(every_third) + "\n"
                                           : "(l" + std::to_string(i) + ")\n";
    return doc;
}

std::string document_text() {
    std::string s;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        // The break goes before each line but the first, so a trailing '\n' in the result means
        // the last line is empty.
        if (line_number(l) > 1) s += '\n';
        s.append(line_text(l), static_cast<std::size_t>(line_len(l)));
    }
    return s;
}

void check_list() {
    std::string fault = list_fault();
    EXPECT_EQ(fault, "") << "the line list is broken";
}

} // namespace testing_support

namespace {

// Releases the document after every test, so the sanitizer build sees no
// leak from the last test's document. A test that makes no editor of its
// own works on the one the tests before it left, the first one on a fresh one.
struct ReleaseDocument : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (current_store == nullptr) reset_editor();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (cur_store().line_count > 0) reset_editor();
    }
};

// Initialised before main, so linking this file is enough to register the listener; Append hands
// its ownership to gtest.
const bool release_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseDocument);
    return true;
}();

} // namespace

namespace testing_support {

Stopped stop_when_keys_run_out(std::initializer_list<int> keys, const std::function<void()>& run) {
    console::push_keys(keys);
    Stopped s;
    try {
        run();
    } catch (const console::KeysExhausted&) {
        s.ran_out = true;
    }
    // Copied before the message line is handed back below, so the result still shows the prompt
    // the script stopped in.
    for (int y = 1; y <= console::rows(); y++)
        s.rows.push_back(console::row_text(y));
    for (int x = 1; x <= console::cols(); x++)
        s.attrs.push_back(console::cell_at(x, console::rows()).attr);
    s.cursor_x = console::cursor_column();
    s.cursor_y = console::cursor_row();
    if (s.ran_out) {
        console::push_keys({' '});
        show_message("");
    }
    return s;
}

} // namespace testing_support
