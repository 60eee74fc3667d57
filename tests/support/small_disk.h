// A small file system of a test's own (a tmpfs of 64 KiB), to see what a
// full disk does. It can be mounted only where the machine allows it (as
// root); a test skips itself when mounted() is false.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class SmallDisk {
  public:
    explicit SmallDisk(std::string at) : dir(std::move(at)) {
        ::mkdir(dir.c_str(), 0700);
        ok =
            ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (ok) ::umount2(dir.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return ok; }
    // Writes the file `leaf` until no byte more fits: the disk is full.
    void fill(const std::string& leaf) const {
        int fd = ::open((dir + "/" + leaf).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
    }

    const std::string dir;

  private:
    bool ok = false;
};
