// A real full disk for one test: a 256 KiB tmpfs mounted on a temporary folder, which the test
// fills to its last block once its files are in place. Mounting needs root (or CAP_SYS_ADMIN);
// where it is refused the test is skipped with the reason.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

class SmallDisk {
  public:
    SmallDisk() {
        if (!dir_.isValid()) {
            refused_ = "no temporary folder to mount on";
            return;
        }
        if (::mount("tmpfs", Path().c_str(), "tmpfs", 0, "size=256k") != 0) {
            refused_ = std::string("mounting a 256 KiB tmpfs was refused (") +
                       std::strerror(errno) + "): full-disk tests need root or CAP_SYS_ADMIN";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Why there is no disk, for the skip message.
    const std::string& Refused() const { return refused_; }
    std::string Path() const { return dir_.path().toStdString(); }

    // Takes every free block: writes until the disk says it is full, in big pieces and then in
    // single bytes, so not even a partly used block is left.
    void Fill() {
        const std::string path = Path() + "/filler";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(error, ENOSPC) << std::strerror(error);
    }
    // Gives the space back.
    void Free() { ::unlink((Path() + "/filler").c_str()); }

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string refused_;
};

// Skips the calling test when the disk could not be mounted.
#define REQUIRE_SMALL_DISK(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << (disk).Refused()
