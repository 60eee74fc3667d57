// A fixture for the store's own tests: an empty document (no lines) with a
// block of its own, and a temporary directory of the test's own, both
// released after.
#pragma once

#include "store/alloc.h"
#include "store/block.h"
#include "store/lines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        was_store = current_store;
        was_block = current_block;
        current_store = &own_store;
        current_block = &own_block;
        alloc_reset();
        char tmpl[] = "/tmp/tessaly-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        alloc_reset();
        current_store = was_store;
        current_block = was_block;
        chmod(dir.c_str(), 0700); // a test may have taken the write bit away
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
    DocStore own_store;
    Block own_block;
    DocStore* was_store = nullptr;
    Block* was_block = nullptr;
};

// Runs f with files limited to `limit` bytes (SIGXFSZ ignored, so a write
// past the limit fails instead of ending the process).
template <typename F> void with_file_size_limit(rlim_t limit, F f) {
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
}
