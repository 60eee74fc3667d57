// The line table's invariant checker without a test framework, so the fuzz targets
// and the behaviour tests share it.
#pragma once

#include <string>

namespace testing_support {

// Checks that the lines are whole: line_count matches the lines walked from
// line 1, numbers and links agree both ways, every line's text is
// NUL-terminated at its length and its block holds len + 1 bytes, and the
// row table shows only lines in 1..line_count. Returns "" when they are,
// else what is wrong.
std::string list_fault();

// Runs the queued keys through the command loop's dispatch one command at a
// time, while more than `tail` keys are queued, and checks the list after
// each. Returns the first fault, or "". console::KeysExhausted and
// ProgramExit pass through to the caller.
std::string run_checked_keys(int tail);

} // namespace testing_support
