// Saving the document: backups, kept modes and links, and failed writes
// that leave the disk as it was.
#include "store/alloc.h"
#include "store/lines.h"
#include "store/save.h"
#include "support/small_disk.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

class Save : public StoreFixture {
  protected:
    // lstat does not follow a symbolic link, so a link reports itself and not its target; the
    // S_ISLNK checks rely on that. If the call fails, the test is marked failed but goes on with
    // an all-zero struct.
    static struct stat stat_of(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(lstat(name.c_str(), &st), 0) << name;
        return st;
    }

    // The document becomes these lines.
    void lines(const std::vector<std::string>& texts) {
        clear_document(own_store);
        for (const std::string& t : texts)
            ASSERT_TRUE(append_line(own_store, t.data(), static_cast<int32_t>(t.size())));
    }

    // Names in the directory (no stray temporary files may stay behind).
    std::set<std::string> listing() const {
        // A set makes the comparison independent of the order readdir returns. Only the names
        // directly in the directory are gathered, so a subdirectory counts as one name and its
        // contents do not show.
        std::set<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name != "."s && e->d_name != ".."s) names.insert(e->d_name);
        closedir(d);
        return names;
    }
};

TEST_F(Save, OldVersionBecomesTheBackup) {
    put(path("prog.lsp"), "old\n");
    put(path("prog.bak"), "older\n");
    lines({"(new)", "text"});
    ASSERT_EQ(save_document(own_store, path("prog.lsp")), 0);
    EXPECT_EQ(get(path("prog.lsp")), "(new)\ntext\n");
    EXPECT_EQ(get(path("prog.bak")), "old\n");
    EXPECT_EQ(listing(), (std::set<std::string>{"prog.lsp", "prog.bak"}));

    // A new file: no backup, and an existing backup of its stem stays.
    put(path("fresh.bak"), "keep\n");
    ASSERT_EQ(save_document(own_store, path("fresh.lsp")), 0);
    EXPECT_EQ(get(path("fresh.lsp")), "(new)\ntext\n");
    EXPECT_EQ(get(path("fresh.bak")), "keep\n");
}

TEST_F(Save, BackupNamesOnDisk) {
    struct Row {
        std::string subdir, name, backup;
    };
    const std::vector<Row> rows = {
        {"", "test.lsp", "test.bak"},    {"", "notes", "notes.bak"},      {"", "a.b.lsp", "a.bak"},
        {"dir.x", "notes", "notes.bak"}, {"src", "test.lsp", "test.bak"},
    };
    lines({"new"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subdir + "/" + r.name);
        std::string where = r.subdir.empty() ? dir : path(r.subdir);
        mkdir(where.c_str(), 0700);
        put(where + "/" + r.name, "was\n");
        ASSERT_EQ(save_document(own_store, where + "/" + r.name), 0);
        EXPECT_EQ(get(where + "/" + r.name), "new\n");
        EXPECT_EQ(get(where + "/" + r.backup), "was\n");
    }
}

TEST_F(Save, TheDialectsBackupIsTheWholeNameAndATilde) {
    // mylib.lisp and mylib.asd, side by side, keep a backup each.
    put(path("mylib.lisp"), "(lisp)\n");
    put(path("mylib.asd"), "(asd)\n");
    lines({"new"});
    SaveWay way;
    way.tilde_backup = true;
    ASSERT_EQ(save_document(own_store, path("mylib.lisp"), way), 0);
    ASSERT_EQ(save_document(own_store, path("mylib.asd"), way), 0);
    EXPECT_EQ(get(path("mylib.lisp~")), "(lisp)\n");
    EXPECT_EQ(get(path("mylib.asd~")), "(asd)\n");
    EXPECT_EQ(listing(),
              (std::set<std::string>{"mylib.lisp", "mylib.asd", "mylib.lisp~", "mylib.asd~"}));
}

TEST_F(Save, ABackupThatCannotBeMadeIsSaidAndNothingChanges) {
    // Each backup name fails in its own way; the save says why and leaves
    // the disk alone, and only a save without a backup then writes.
    // Names of 253 and 255 bytes: with ".bak" or "~" they pass 255.
    const std::string too_long(253, 'n'), too_long_el = std::string(252, 'n') + ".el";
    ASSERT_EQ(mkdir(path("dir.bak").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("dir.el~").c_str(), 0700), 0);
    struct Case {
        std::string leaf;
        bool tilde, linked;
        const char* why;
    } cases[] = {
        {too_long, false, false, "File name too long"},
        {too_long_el, true, false, "File name too long"},
        {"dir.lsp", false, false, "Is a directory"},
        {"dir.el", true, false, "Is a directory"},
        {"dir.lsp", false, true, "Is a directory"}, // written in place
    };
    lines({"new"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf.substr(0, 12) + (c.linked ? " linked" : ""));
        put(path(c.leaf), "old\n");
        if (c.linked) {
            ASSERT_EQ(link(path(c.leaf).c_str(), path("alias").c_str()), 0);
        }
        const std::set<std::string> before = listing();
        SaveWay way;
        way.tilde_backup = c.tilde;
        EXPECT_EQ(save_document(own_store, path(c.leaf), way), save_no_backup);
        EXPECT_EQ(way.why, c.why);
        EXPECT_EQ(get(path(c.leaf)), "old\n");
        EXPECT_EQ(listing(), before);
        way.without_backup = true;
        EXPECT_EQ(save_document(own_store, path(c.leaf), way), 0);
        EXPECT_EQ(get(path(c.leaf)), "new\n");
        EXPECT_EQ(listing(), before);
        if (c.linked) {
            EXPECT_EQ(get(path("alias")), "new\n");
        }
        ::unlink(path(c.leaf).c_str());
        ::unlink(path("alias").c_str());
    }
}

TEST_F(Save, FileNamedLikeItsBackupIsRewrittenNotDeleted) {
    put(path("x.bak"), "before\n");
    lines({"after"});
    ASSERT_EQ(save_document(own_store, path("x.bak")), 0);
    EXPECT_EQ(get(path("x.bak")), "after\n");
    EXPECT_EQ(listing(), std::set<std::string>{"x.bak"});
}

TEST_F(Save, RoundTripsByteForByte) {
    const std::vector<std::string> files = {
        "(a)\n(b)\n",           "a\r\nb\r\n",      "\0\0\n\0x\n"s, "tab\there\n\n\n",
        "\xff\xfe\x80 bytes\n", "mixed\r\nends\n", "cr\rinside\n",
    };
    for (std::size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE("row " + std::to_string(i));
        put(path("trip.lsp"), files[i]);
        clear_document(own_store);
        ASSERT_GT(load_file(own_store, own_block, path("trip.lsp")), 0);
        ASSERT_EQ(save_document(own_store, path("trip.lsp")), 0);
        EXPECT_EQ(get(path("trip.lsp")), files[i]);
        EXPECT_EQ(get(path("trip.bak")), files[i]);
    }
}

// The one change a save makes: a line end after a last line that has none.
TEST_F(Save, ALastLineWithoutALineEndGetsOne) {
    const struct {
        std::string in, out;
    } files[] = {
        {"(a)\n(b)", "(a)\n(b)\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\r\nb\nc", "a\r\nb\nc\n"},
        {"", "\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(testing::PrintToString(f.in));
        put(path("end.lsp"), f.in);
        clear_document(own_store);
        ASSERT_GT(load_file(own_store, own_block, path("end.lsp")), 0);
        ASSERT_EQ(save_document(own_store, path("end.lsp")), 0);
        EXPECT_EQ(get(path("end.lsp")), f.out);
    }
}

TEST_F(Save, ModeAndOwnerCarryOver) {
    put(path("run.sh"), "#!/bin/sh\n");
    ASSERT_EQ(chmod(path("run.sh").c_str(), 0750), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path("run.sh").c_str(), 1234, 2345), 0);
    }
    lines({"#!/bin/sh", "echo hi"});
    ASSERT_EQ(save_document(own_store, path("run.sh")), 0);
    struct stat st = stat_of(path("run.sh"));
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
    // A private file's copy-made backup stays private too.
    put(path("secret.lsp"), "pw\n");
    ASSERT_EQ(chmod(path("secret.lsp").c_str(), 0600), 0);
    ASSERT_EQ(link(path("secret.lsp").c_str(), path("other-name").c_str()), 0);
    ASSERT_EQ(save_document(own_store, path("secret.lsp")), 0);
    EXPECT_EQ(stat_of(path("secret.bak")).st_mode & 07777, 0600u);
    EXPECT_EQ(stat_of(path("secret.lsp")).st_mode & 07777, 0600u);
}

TEST_F(Save, SymbolicLinkIsSavedThrough) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0700), 0);
    put(path("real/target.lsp"), "old\n");
    ASSERT_EQ(symlink("real/target.lsp", path("link.lsp").c_str()), 0);
    lines({"new"});
    ASSERT_EQ(save_document(own_store, path("link.lsp")), 0);
    EXPECT_TRUE(S_ISLNK(stat_of(path("link.lsp")).st_mode));
    EXPECT_EQ(get(path("link.lsp")), "new\n");
    EXPECT_EQ(get(path("real/target.lsp")), "new\n");
    EXPECT_EQ(get(path("real/target.bak")), "old\n");
    EXPECT_EQ(listing(), (std::set<std::string>{"real", "link.lsp"}));

    // A link to a file not made yet makes it; a loop of links is refused.
    ASSERT_EQ(symlink("real/later.lsp", path("ahead.lsp").c_str()), 0);
    ASSERT_EQ(save_document(own_store, path("ahead.lsp")), 0);
    EXPECT_EQ(get(path("real/later.lsp")), "new\n");
    ASSERT_EQ(symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", path("loop2").c_str()), 0);
    EXPECT_EQ(save_document(own_store, path("loop1")), -1);
    EXPECT_TRUE(S_ISLNK(stat_of(path("loop1")).st_mode));
}

TEST_F(Save, HardLinkedFileIsWrittenInPlace) {
    put(path("shared.lsp"), "old\n");
    ASSERT_EQ(link(path("shared.lsp").c_str(), path("alias.lsp").c_str()), 0);
    const ino_t inode = stat_of(path("shared.lsp")).st_ino;
    lines({"new"});
    ASSERT_EQ(save_document(own_store, path("shared.lsp")), 0);
    EXPECT_EQ(get(path("alias.lsp")), "new\n");
    EXPECT_EQ(stat_of(path("shared.lsp")).st_ino, inode);
    EXPECT_EQ(stat_of(path("shared.lsp")).st_nlink, 2u);
    EXPECT_EQ(get(path("shared.bak")), "old\n");
    EXPECT_EQ(stat_of(path("shared.bak")).st_nlink, 1u);
}

TEST_F(Save, RefusedTargetsLeaveTheDiskAlone) {
    lines({"new"});
    // A directory that does not exist.
    EXPECT_EQ(save_document(own_store, path("no-such-dir/x.lsp")), -1);
    EXPECT_EQ(listing(), std::set<std::string>{});

    // A read-only file, also for root: the owner's write bit counts.
    put(path("ro.lsp"), "keep\n");
    ASSERT_EQ(chmod(path("ro.lsp").c_str(), 0444), 0);
    EXPECT_EQ(save_document(own_store, path("ro.lsp")), -1);
    EXPECT_EQ(get(path("ro.lsp")), "keep\n");

    // A directory and a FIFO are never renamed or written.
    ASSERT_EQ(mkdir(path("d.lsp").c_str(), 0700), 0);
    EXPECT_EQ(save_document(own_store, path("d.lsp")), -1);
    EXPECT_TRUE(S_ISDIR(stat_of(path("d.lsp")).st_mode));
    ASSERT_EQ(mkfifo(path("f.lsp").c_str(), 0600), 0);
    EXPECT_EQ(save_document(own_store, path("f.lsp")), -1);
    EXPECT_TRUE(S_ISFIFO(stat_of(path("f.lsp")).st_mode));
    EXPECT_EQ(listing(), (std::set<std::string>{"ro.lsp", "d.lsp", "f.lsp"}));
    EXPECT_EQ(save_document(own_store, ""), -1);
}

TEST_F(Save, WriteToAFullDeviceFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
    lines({"some", "text"});
    EXPECT_EQ(write_file(own_store, "/dev/full"), -1);
}

TEST_F(Save, WriteFailingForLackOfSpaceLeavesTheDiskAsBefore) {
    const std::string old = "(old text)\n";
    put(path("single.lsp"), old);
    put(path("single.bak"), "older\n");
    put(path("linked.lsp"), old);
    ASSERT_EQ(link(path("linked.lsp").c_str(), path("linked-too").c_str()), 0);
    put(path("linked.bak"), "older\n");
    put(path("self.bak"), old);
    lines({std::string(300, 'x'), "more"});
    const std::set<std::string> before = listing();

    int single = 0, linked = 0, self = 0, fresh = 0;
    with_file_size_limit(100, [&] {
        single = save_document(own_store, path("single.lsp"));
        linked = save_document(own_store, path("linked.lsp"));
        self = save_document(own_store, path("self.bak"));
        fresh = save_document(own_store, path("fresh.lsp"));
    });
    EXPECT_EQ(single, -1);
    EXPECT_EQ(linked, -1);
    EXPECT_EQ(self, -1);
    EXPECT_EQ(fresh, -1);
    EXPECT_EQ(get(path("single.lsp")), old);
    EXPECT_EQ(get(path("single.bak")), "older\n");
    EXPECT_EQ(get(path("linked.lsp")), old);
    EXPECT_EQ(get(path("linked-too")), old);
    EXPECT_EQ(get(path("self.bak")), old);
    // The hard-linked file's backup copy fits under the limit, but it takes
    // the backup's place only once the write has succeeded.
    EXPECT_EQ(get(path("linked.bak")), "older\n");
    EXPECT_EQ(listing(), before);
}

TEST_F(Save, AFailedInPlaceSaveKeepsABackupThatIsASymbolicLink) {
    // The in-place save's backup takes the place of the link; when the
    // write then fails, the link comes back as it was.
    const std::string old = "(old text)\n";
    put(path("linked.lsp"), old);
    ASSERT_EQ(link(path("linked.lsp").c_str(), path("linked-too").c_str()), 0);
    put(path("older.lsp"), "older\n");
    ASSERT_EQ(symlink("older.lsp", path("linked.bak").c_str()), 0);
    lines({std::string(300, 'x'), "more"});
    const std::set<std::string> before = listing();
    int result = 0;
    with_file_size_limit(100, [&] { result = save_document(own_store, path("linked.lsp")); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(get(path("linked.lsp")), old);
    char to[64] = {};
    EXPECT_GT(readlink(path("linked.bak").c_str(), to, sizeof to - 1), 0);
    EXPECT_STREQ(to, "older.lsp");
    EXPECT_EQ(get(path("older.lsp")), "older\n");
    EXPECT_EQ(listing(), before);
}

// Runs the save of d under name in a child process that is killed by SIGXFSZ once
// a file it writes passes `limit` bytes: a save killed part-way.
void save_killed_at(DocStore& d, const std::string& name, rlim_t limit) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        save_document(d, name);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
}

TEST_F(Save, AKilledSaveLosesNoBytesAndTheNextSaveClearsItsTemporaries) {
    const std::string old = "(old text)\n";
    put(path("single.lsp"), old);
    put(path("linked.lsp"), old);
    ASSERT_EQ(link(path("linked.lsp").c_str(), path("linked-too").c_str()), 0);
    put(path("linked.bak"), "older\n");
    put(path("other.lsp"), old);
    lines({std::string(300, 'x'), "more"});

    // Renamed into place: the file stays whole, its temporary file stays behind.
    save_killed_at(own_store, path("single.lsp"), 100);
    EXPECT_EQ(get(path("single.lsp")), old);
    // In place: the old bytes are in the backup, synced, before the file is
    // cut.
    save_killed_at(own_store, path("linked.lsp"), 100);
    EXPECT_EQ(get(path("linked.bak")), old);
    save_killed_at(own_store, path("other.lsp"), 100);
    int temps = 0;
    for (const std::string& n : listing())
        temps += n.rfind(".tessaly-save-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(temps, 3); // one each: linked.lsp's is its previous backup

    // The next save of a file removes what a killed save of it left, and
    // only that.
    ASSERT_EQ(save_document(own_store, path("single.lsp")), 0);
    ASSERT_EQ(save_document(own_store, path("linked.lsp")), 0);
    EXPECT_EQ(get(path("linked-too")), std::string(300, 'x') + "\nmore\n");
    std::set<std::string> left;
    for (const std::string& n : listing())
        if (n.rfind(".tessaly-save-", 0) == 0) left.insert(n.substr(0, 24));
    EXPECT_EQ(left, std::set<std::string>{".tessaly-save-other.lsp-"});
}

TEST_F(Save, AFullDiskLeavesTheFileAndItsBackupAsTheyWere) {
    SmallDisk disk(path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string old(5000, 'o');
    put(disk.dir + "/single.lsp", old);
    put(disk.dir + "/single.bak", "older\n");
    put(disk.dir + "/linked.lsp", old);
    ASSERT_EQ(link((disk.dir + "/linked.lsp").c_str(), (disk.dir + "/linked-too").c_str()), 0);
    disk.fill("filler");
    lines({std::string(20000, 'n')});
    SaveWay way;
    // The new text does not fit: nothing changes, and the reason is named.
    EXPECT_EQ(save_document(own_store, disk.dir + "/single.lsp", way), -1);
    EXPECT_EQ(way.why, "No space left on device");
    EXPECT_EQ(get(disk.dir + "/single.lsp"), old);
    EXPECT_EQ(get(disk.dir + "/single.bak"), "older\n");
    // The in-place save's backup copy does not fit: it is said before the
    // file is touched.
    EXPECT_EQ(save_document(own_store, disk.dir + "/linked.lsp", way), save_no_backup);
    EXPECT_EQ(way.why, "No space left on device");
    EXPECT_EQ(get(disk.dir + "/linked.lsp"), old);
    EXPECT_FALSE(std::ifstream(disk.dir + "/linked.bak").good());
    DIR* d = opendir(disk.dir.c_str());
    int names = 0;
    while (dirent* e = readdir(d))
        names += e->d_name[0] == '.' ? 0 : 1;
    closedir(d);
    EXPECT_EQ(names, 5) << "a file was left behind"; // with the filler
}

TEST_F(Save, HardLinkedFileThatCannotBeOpenedKeepsTheOldBackup) {
    // A program that is running cannot be opened for writing (text busy),
    // though its mode bits allow it.
    const std::string prog = get("/bin/sleep");
    if (prog.empty()) GTEST_SKIP() << "no /bin/sleep to run";
    put(path("busy.lsp"), prog);
    ASSERT_EQ(chmod(path("busy.lsp").c_str(), 0755), 0);
    ASSERT_EQ(link(path("busy.lsp").c_str(), path("busy-too").c_str()), 0);
    put(path("busy.bak"), "older\n");
    const std::set<std::string> before = listing();
    std::string exe = path("busy.lsp");
    char arg0[] = "busy", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    usleep(100000);
    lines({"new"});
    int result = save_document(own_store, exe);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(get(path("busy.lsp")) == prog) << "the program's bytes changed";
    EXPECT_EQ(get(path("busy.bak")).substr(0, 16), "older\n"); // short: no binary dump
    EXPECT_EQ(listing(), before);
}

} // namespace
