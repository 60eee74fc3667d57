// The list invariant checker without a test framework, so the fuzz targets
// and the behaviour tests share it.
#pragma once

#include <string>

namespace testing_support {

// Checks that the list is whole: line_count matches the records after the
// sentinel, line_tail is the last one, links agree both ways, every text
// block is NUL-terminated at len and holds len + 1 bytes, and the row table
// points only at lines of the list. Returns "" when it
// is, else what is wrong.
std::string list_fault();

// Runs the queued keys through the command loop's dispatch one command at a
// time, while more than `tail` keys are queued, and checks the list after
// each. Returns the first fault, or "". console::KeysExhausted and
// ProgramExit pass through to the caller.
std::string run_checked_keys(int tail);

} // namespace testing_support
