// Arbitrary bytes as a file: load, analyse, first screen, write. What is
// written must be the bytes read, with a line end added after a last line
// that had none (CR LF when every line break of the file was CR LF).
#include "fuzz_support.h"

#include "store/lines.h"
#include "support/list_check.h"

#include <cstdint>

using namespace fuzz_support;

namespace {

// The line end saving uses: CR LF when the bytes hold a line feed and every
// line feed follows a carriage return.
std::string expected_line_end(const std::string& in) {
    bool any = false;
    for (std::size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\n') continue;
        if (i == 0 || in[i - 1] != '\r') return "\n";
        any = true;
    }
    return any ? "\r\n" : "\n";
}

std::string expected_output(const std::string& in) {
    if (in.empty()) return "\n";  // one empty line
    if (in.back() == '\n') return in;
    return in + expected_line_end(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string path = write_scratch("in.lsp", in);
    fresh_editor();
    start_editor(path.c_str());
    std::string broken = testing_support::list_fault();
    if (!broken.empty()) fault("after loading: " + broken);
    std::string out_path = scratch_dir() + "/out.lsp";
    if (write_file(out_path, line_head) != 0) fault("write_file failed");
    if (read_scratch(out_path) != expected_output(in)) fault("the round trip changed the bytes");
    reset_editor();
    return 0;
}
