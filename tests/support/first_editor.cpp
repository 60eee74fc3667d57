// The program makes its editor before anything else runs; so do the tests.
// A test that makes no editor of its own (the store's and the lexer's
// tables) works on this one, as it would on main's.
#include "shell/startup.h"
#include "support/fresh_editor.h"

#include <gtest/gtest.h>

namespace {

struct FirstEditor : ::testing::Environment {
    void SetUp() override { reset_editor(); }
};

[[maybe_unused]] ::testing::Environment* const first_editor =
    ::testing::AddGlobalTestEnvironment(new FirstEditor);

} // namespace
