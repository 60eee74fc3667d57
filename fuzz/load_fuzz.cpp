// Arbitrary bytes as a file: load, analyse, first screen, write. What is
// written must be the bytes read, with a line end added after a last line
// that had none (CR LF when every line break of the file was CR LF).
#include "fuzz_support.h"
#include "support/fresh_editor.h"

#include "store/lines.h"
#include "support/list_check.h"
#include "support/round_trip.h"

#include <cstdint>

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string path = write_scratch("in.lsp", in);
    fresh_editor();
    start_editor(path.c_str());
    std::string broken = testing_support::list_fault();
    if (!broken.empty()) fault("after loading: " + broken);
    std::string out_path = scratch_dir() + "/out.lsp";
    if (write_file(out_path) != 0) fault("write_file failed");
    if (read_scratch(out_path) != testing_support::expected_round_trip(in))
        fault("the round trip changed the bytes");
    reset_editor();
    return 0;
}
