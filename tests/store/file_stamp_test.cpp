// A file's stamp tells a change by another program, even one of the same
// size in the same second.
#include "store/file_stamp.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Stamp : public StoreFixture {};

// The clocks that stamp files tick in steps of a few milliseconds: the
// outside change comes after the next step, still within the second.
void after_a_tick() {
    usleep(20000);
}

// The file's times set back to those it had.
void set_times_back(const std::string& name, const struct stat& was) {
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

TEST_F(Stamp, AnOutsideChangeIsSeenAndNothingElse) {
    const std::string f = path("doc.lsp");
    const struct {
        const char* what;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"nothing", [] {}, false},
        {"read", [&] { (void)get(f); }, false},
        {"rewritten in place, same size", [&] { put(f, "(BBB)\n"); }, true},
        {"rewritten, its modification time set back",
         [&] {
             struct stat was {};
             ASSERT_EQ(stat(f.c_str(), &was), 0);
             put(f, "(CCC)\n");
             set_times_back(f, was);
         },
         true},
        {"renamed over, same size and times",
         [&] {
             struct stat was {};
             ASSERT_EQ(stat(f.c_str(), &was), 0);
             put(f + ".new", "(DDD)\n");
             set_times_back(f + ".new", was);
             ASSERT_EQ(rename((f + ".new").c_str(), f.c_str()), 0);
         },
         true},
        {"deleted", [&] { ASSERT_EQ(unlink(f.c_str()), 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(f, "(AAA)\n");
        const FileStamp stamp = stamp_file(f);
        EXPECT_TRUE(stamp.exists);
        after_a_tick();
        c.change();
        EXPECT_EQ(file_changed(stamp, f), c.changed);
    }
}

TEST_F(Stamp, AFileMadeWhereThereWasNoneIsAChange) {
    const std::string f = path("new.lsp");
    const FileStamp none = stamp_file(f);
    EXPECT_FALSE(none.exists);
    EXPECT_FALSE(file_changed(none, f));
    put(f, "");
    EXPECT_TRUE(file_changed(none, f));
    // Through a symbolic link, the file it leads to is stamped.
    ASSERT_EQ(symlink(f.c_str(), path("link.lsp").c_str()), 0);
    EXPECT_EQ(stamp_file(path("link.lsp")), stamp_file(f));
}

} // namespace
