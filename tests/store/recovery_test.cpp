// The recovery file: written by a child beside the document (or in the home
// directory), read back only when whole, and never left half-written by a
// kill.
#include "store/lines.h"
#include "store/recovery.h"
#include "support/small_disk.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// The fixture points HOME at a fresh folder inside the test's own directory, so a recovery file
// that falls back to the home directory lands where listing() can check it and the real home is
// left alone. This is why "home" turns up in the expected listings of dir.
class Recovery : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        const char* home = std::getenv("HOME");
        // The value is copied into a string at once, because the setenv below may overwrite or
        // move the storage getenv points into.
        old_home = home != nullptr ? home : "";
        ASSERT_EQ(mkdir(path("home").c_str(), 0700), 0);
        setenv("HOME", path("home").c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        StoreFixture::TearDown();
    }

    // The document becomes the file of these bytes, loaded as the editor
    // loads it.
    void load(const std::string& name, const std::string& bytes) {
        put(name, bytes);
        // load_file returns 0 for a document that still has lines, and several tests here load
        // more than once into the same document, so it is emptied first.
        clear_document(own_store);
        ASSERT_GT(load_file(own_store, own_block, name), 0);
    }

    // Writes the recovery file and waits for it.
    void write_recovery(const std::string& name) {
        // A failed ASSERT in this helper ends only the helper; the calling test goes on and fails
        // at its own later checks.
        ASSERT_TRUE(start_recovery_write(own_store, writer, name));
        ASSERT_EQ(wait_recovery_write(writer), RecoveryState::written) << writer.why;
    }

    // The names come back as a sorted set, so comparisons do not depend on readdir's order. A
    // folder that cannot be opened gives the empty set, the same as an empty folder.
    static std::set<std::string> listing(const std::string& folder) {
        std::set<std::string> names;
        DIR* d = opendir(folder.c_str());
        if (d == nullptr) return names;
        while (const dirent* e = readdir(d))
            if (e->d_name != "."s && e->d_name != ".."s) names.insert(e->d_name);
        closedir(d);
        return names;
    }

    std::string old_home;
    RecoveryWriter writer;
};

std::string host_name() {
    // The buffer is zeroed and its last byte is withheld from gethostname, so the result ends in a
    // NUL even if a long name is cut without one.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

TEST_F(Recovery, HoldsTheTextAsASaveWritesItAndWhoWroteIt) {
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"plain", "(defun f (x)\n  (* x x))\n"},
        {"CR LF", "(a)\r\n(b)\r\n"},
        {"byte order mark", "\xEF\xBB\xBF(a)\n\xC3\xA9\n"},
        {"empty", ""},
        {"no last line end", "(a)\n(b"},
        {"a long line and odd bytes", std::string(300001, 'x') + "\n\0\r\xff\n"s},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        load(path("doc.lsp"), f.bytes);
        // Whole seconds taken before the write and again after the read bracket the time stored in
        // the file, so the test needs no exact time.
        const time_t before = std::time(nullptr);
        write_recovery(path("doc.lsp"));
        // The yardstick is a real save of the same document, not the input bytes, since the two
        // can differ: the empty file is saved as "\n", and "(a)\n(b" gains a final line feed.
        ASSERT_EQ(write_file(own_store, path("saved.lsp")), 0);
        Recovered r;
        ASSERT_EQ(read_recovery(path(".doc.lsp.tsr"), r), RecoveryRead::ok);
        // EXPECT_TRUE on the comparison keeps a failure from printing the row of over 300000
        // bytes.
        EXPECT_TRUE(r.text == get(path("saved.lsp"))) << "not what a save writes";
        EXPECT_EQ(r.name, full_name(path("doc.lsp")));
        // The pid kept is that of the process owning the document, here the test itself, and not
        // that of the child that does the writing.
        EXPECT_EQ(r.pid, getpid());
        EXPECT_EQ(r.host, host_name());
        EXPECT_GE(r.written, before);
        EXPECT_LE(r.written, std::time(nullptr));
        EXPECT_TRUE(recovery_owner_running(r));
    }
    // Each write replaced the one before; no temporary file stays.
    EXPECT_EQ(listing(dir),
              (std::set<std::string>{"doc.lsp", ".doc.lsp.tsr", "saved.lsp", "home"}));
    EXPECT_EQ(find_recovery(path("doc.lsp")), path(".doc.lsp.tsr"));
}

TEST_F(Recovery, TheOwnerRunsOnlyOnThisHostAndWhileItLives) {
    Recovered r;
    r.host = host_name();
    r.pid = getpid();
    EXPECT_TRUE(recovery_owner_running(r));
    // The pid still belongs to a live process here, so only the differing host can make the answer
    // false.
    r.host += "-elsewhere";
    EXPECT_FALSE(recovery_owner_running(r));
    // A child that has ended and been reaped runs no more.
    r.host = host_name();
    const pid_t child = fork();
    // _exit leaves out the exit handlers and the flushing of stdio buffers the child inherited
    // from the test program.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, an ended child stays in the process table and its pid still looks taken,
    // so the wait must come before the check.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    r.pid = child;
    EXPECT_FALSE(recovery_owner_running(r));
    // To kill(), pid 0 means the caller's own process group, so a bare probe with it would
    // succeed; it must count as no owner.
    r.pid = 0;
    EXPECT_FALSE(recovery_owner_running(r));
}

TEST_F(Recovery, AFileCutShortOrChangedIsRefused) {
    Recovered r;
    r.text = "(first line)\n(second line)\n";
    r.name = "/some/where/doc.lsp";
    r.host = "machine";
    r.pid = 4242;
    r.written = 1700000000;
    const std::string good = recovery_bytes(r);
    // The text is the last part of the file, so taking its length from the end gives the offset
    // where the header stops.
    const std::size_t text_at = good.size() - r.text.size();
    auto flipped = [&](std::size_t at) {
        std::string s = good;
        // Flipping one bit changes the byte whatever it was: at text_at + 3 the 'r' of "(first"
        // becomes 'R', and the length stays the same.
        s[at] ^= 0x20;
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"empty", ""},
        {"not one", "(just some text)\n"},
        {"header only", good.substr(0, text_at)},
        {"header cut", good.substr(0, text_at / 2)},
        {"last byte gone", good.substr(0, good.size() - 1)},
        {"a byte more", good + "x"},
        {"a text byte changed", flipped(text_at + 3)},
        {"the last text byte changed", flipped(good.size() - 2)},
        {"the magic changed", flipped(0)},
        {"the count changed",
         [&] {
             std::string s = good;
             s[s.find("bytes ") + 25] = '9';
             return s;
         }()},
        {"the sum changed",
         [&] {
             std::string s = good;
             char& digit = s[s.find("sum ") + 6];
             // The new digit differs from the old in every case: '0' becomes '1' and anything else
             // becomes '0'.
             digit = digit == '0' ? '1' : '0';
             return s;
         }()},
        {"the name's length too long",
         [&] {
             std::string s = good;
             // "/some/where/doc.lsp" has 19 characters. The replacement is as long as what it
             // replaces, so nothing in the file shifts and only the stated length is wrong.
             s.replace(s.find("name 19 "), 8, "name 99 ");
             return s;
         }()},
    };
    Recovered out;
    put(path("good.tsr"), good);
    // The unchanged bytes must read back first; otherwise the refusals below could come from a
    // fault shared by every row.
    ASSERT_EQ(read_recovery(path("good.tsr"), out), RecoveryRead::ok);
    EXPECT_EQ(out.text, r.text);
    EXPECT_EQ(out.name, r.name);
    EXPECT_EQ(out.host, r.host);
    EXPECT_EQ(out.pid, r.pid);
    EXPECT_EQ(out.written, r.written);
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        put(path("bad.tsr"), b.bytes);
        EXPECT_EQ(read_recovery(path("bad.tsr"), out), RecoveryRead::damaged);
    }
    EXPECT_EQ(read_recovery(path("none.tsr"), out), RecoveryRead::missing);
    ASSERT_EQ(mkdir(path("dir.tsr").c_str(), 0700), 0);
    EXPECT_EQ(read_recovery(path("dir.tsr"), out), RecoveryRead::unreadable);
}

TEST_F(Recovery, TheSumDoesNotDependOnHowTheBytesWereCut) {
    std::string text;
    for (int i = 0; i < 100; i++)
        text += static_cast<char>(i * 37);
    TextSum whole;
    whole.add(text.data(), text.size());
    // The 100 bytes are cut below, at and above eight, and most cuts leave a short last piece:
    // cuts of 7 end with 2 bytes, cuts of 64 with 36.
    for (std::size_t cut : {1u, 3u, 7u, 8u, 9u, 15u, 64u}) {
        TextSum pieces;
        for (std::size_t at = 0; at < text.size(); at += cut)
            pieces.add(text.data() + at, std::min(cut, text.size() - at));
        EXPECT_EQ(pieces.value(), whole.value()) << "cut every " << cut;
    }
    // The length counts: trailing NUL bytes change the sum.
    TextSum longer = whole;
    longer.add("\0", 1);
    EXPECT_NE(longer.value(), whole.value());
}

TEST_F(Recovery, AFolderThatCannotBeWrittenPutsItInTheHomeDirectory) {
    const std::string home = path("home");
    EXPECT_EQ(recovery_path(path("doc.lsp")), path(".doc.lsp.tsr"));
    // A missing folder refuses the write even for root, so the loop below has at least one row
    // whoever runs the test.
    std::vector<std::string> unwritable = {path("gone")}; // no such folder
    if (geteuid() != 0) {                                 // root writes a folder of any mode
        ASSERT_EQ(mkdir(path("ro").c_str(), 0500), 0);
        unwritable.push_back(path("ro"));
    }
    for (const std::string& folder : unwritable) {
        SCOPED_TRACE(folder);
        const std::string a = recovery_path(folder + "/doc.lsp");
        // Both documents are called doc.lsp and both go to the one home directory, so the name
        // there has to carry the folder too.
        const std::string b = recovery_path(folder + "/x/doc.lsp");
        EXPECT_EQ(a.rfind(home + "/", 0), 0u) << a;
        EXPECT_NE(a, b) << "two documents of one leaf name share one";
        EXPECT_EQ(a, home_recovery_path(folder + "/doc.lsp"));
    }
    // The folders' names may hold what the encoding uses.
    EXPECT_NE(home_recovery_path("/a%2Fb/doc.lsp"), home_recovery_path("/a/b/doc.lsp"));
    // A leaf too long to take ".tsr" and a temporary file's tail is cut, and
    // told apart by the rest of the name.
    const std::string leaf(NAME_MAX - 3, 'n');
    const std::string cut_a = recovery_path(path(leaf + "a"));
    const std::string cut_b = recovery_path(path(leaf + "b"));
    EXPECT_NE(cut_a, cut_b);
    EXPECT_LE(cut_a.size() - dir.size() - 1, std::size_t{NAME_MAX - 20});

    // Written, found and deleted there.
    load(path("doc.lsp"), "(saved)\n");
    const std::string doc = path("gone/doc.lsp");
    // The text comes from the loaded document and the name only decides where the file goes, so a
    // document in a folder that does not exist can still be written.
    write_recovery(doc);
    Recovered r;
    ASSERT_EQ(read_recovery(home_recovery_path(doc), r), RecoveryRead::ok);
    EXPECT_EQ(r.text, "(saved)\n");
    EXPECT_EQ(r.name, doc);
    EXPECT_EQ(find_recovery(doc), home_recovery_path(doc));
    delete_recovery(writer, doc);
    EXPECT_EQ(find_recovery(doc), "");
    EXPECT_EQ(listing(home), std::set<std::string>{});
}

TEST_F(Recovery, AFailedWriteIsToldAndKeepsThePreviousFile) {
    load(path("doc.lsp"), "(old)\n");
    write_recovery(path("doc.lsp"));
    const std::string old = get(path(".doc.lsp.tsr"));
    load(path("doc.lsp"), std::string(20000, 'n') + "\n");
    // The text of 20001 bytes cannot fit under 4096, and both start and wait run inside the limit
    // so that it covers the child's whole write.
    with_file_size_limit(4096, [&] {
        ASSERT_TRUE(start_recovery_write(own_store, writer, path("doc.lsp")));
        EXPECT_EQ(wait_recovery_write(writer), RecoveryState::failed);
    });
    EXPECT_TRUE(writer.failed);
    EXPECT_EQ(writer.why, std::strerror(EFBIG));
    EXPECT_EQ(get(path(".doc.lsp.tsr")), old);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"doc.lsp", ".doc.lsp.tsr", "home"}));
    // The next write that succeeds clears the failure.
    write_recovery(path("doc.lsp"));
    EXPECT_FALSE(writer.failed);
    // The wait has already reported the outcome, so a later poll finds nothing running and nothing
    // left to tell.
    EXPECT_EQ(poll_recovery_write(writer), RecoveryState::idle);
}

TEST_F(Recovery, AFullDiskKeepsThePreviousFileAndLeavesNoPartOfTheNew) {
    SmallDisk disk(path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string doc = disk.dir + "/doc.lsp";
    load(doc, "(old)\n");
    write_recovery(doc);
    const std::string old = get(disk.dir + "/.doc.lsp.tsr");
    load(doc, std::string(20000, 'n') + "\n");
    // The disk is filled only now, since the older recovery file and the larger document both need
    // room on it first.
    disk.fill("filler");
    ASSERT_TRUE(start_recovery_write(own_store, writer, doc));
    EXPECT_EQ(wait_recovery_write(writer), RecoveryState::failed);
    EXPECT_EQ(writer.why, "No space left on device");
    EXPECT_EQ(get(disk.dir + "/.doc.lsp.tsr"), old);
    EXPECT_EQ(listing(disk.dir), (std::set<std::string>{"doc.lsp", ".doc.lsp.tsr", "filler"}));
}

// Kills the child while it writes, once its temporary file holds some bytes
// but not yet all. False when the write ended before it could be caught.
bool kill_mid_write(RecoveryWriter& w, const std::string& folder, const std::string& stem) {
    // Each round looks for the temporary file and then polls the writer, so the loop ends either
    // with a kill or when the write is over. A file that vanishes between listing and stat just
    // leads to another round.
    for (;;) {
        DIR* d = opendir(folder.c_str());
        std::string temp;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(stem, 0) == 0) temp = folder + "/" + e->d_name;
        closedir(d);
        struct stat st {};
        if (!temp.empty() && stat(temp.c_str(), &st) == 0 && st.st_size > 4096) {
            // This only sends the signal; the caller's wait_recovery_write collects the child and
            // reports the failure.
            kill(w.child, SIGKILL);
            return true;
        }
        if (poll_recovery_write(w) != RecoveryState::writing) return false;
    }
}

TEST_F(Recovery, AKilledWriteLeavesThePreviousFileWhole) {
    // At 32 MiB the write should last long enough to be seen half done.
    std::string big;
    for (int i = 0; big.size() < (32u << 20); i++)
        big += "(setq item-" + std::to_string(i) + " (list " + std::string(60, 'x') + "))\n";
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; attempt++) {
        // Each attempt starts by writing the old text again, because an attempt that was not
        // caught has replaced the recovery file with the big one.
        load(path("doc.lsp"), "(old)\n");
        write_recovery(path("doc.lsp"));
        load(path("doc.lsp"), big);
        ASSERT_TRUE(start_recovery_write(own_store, writer, path("doc.lsp")));
        // One write at a time.
        EXPECT_FALSE(start_recovery_write(own_store, writer, path("doc.lsp")));
        // The dash at the end of the stem matches the temporary files but not the finished
        // .doc.lsp.tsr.
        caught = kill_mid_write(writer, dir, ".doc.lsp.tsr-");
        if (caught) {
            EXPECT_EQ(wait_recovery_write(writer), RecoveryState::failed);
        }
    }
    if (!caught) GTEST_SKIP() << "every write ended before it could be killed";
    EXPECT_NE(writer.why.find("stopped by"), std::string::npos) << writer.why;
    Recovered r;
    ASSERT_EQ(read_recovery(path(".doc.lsp.tsr"), r), RecoveryRead::ok);
    EXPECT_EQ(r.text, "(old)\n");
    // Its temporary file goes with the next write, which is whole.
    EXPECT_EQ(listing(dir).size(), 4u);
    write_recovery(path("doc.lsp"));
    ASSERT_EQ(read_recovery(path(".doc.lsp.tsr"), r), RecoveryRead::ok);
    EXPECT_TRUE(r.text == big);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"doc.lsp", ".doc.lsp.tsr", "home"}));

    // Deleting stops a write that runs and leaves nothing behind.
    ASSERT_TRUE(start_recovery_write(own_store, writer, path("doc.lsp")));
    delete_recovery(writer, path("doc.lsp"));
    // A child of -1 means no write is running, so the writer can be started again.
    EXPECT_EQ(writer.child, -1);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"doc.lsp", "home"}));
}

} // namespace
