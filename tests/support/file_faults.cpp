/*
 * Each constructor brings about a fault and its destructor takes it back, guided by flags that
 * record how far the constructor got. The two folder classes report trouble through why_ instead
 * of throwing. Outside Linux they only fill in why_ and leave the folder alone.
 */
#include "support/file_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

#if defined(__linux__)
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#endif

namespace kelvrane::test {

HeldFile::HeldFile(const std::filesystem::path& path, Holder holder)
    : handle_(::open(path.c_str(), holder == Holder::Reader ? O_RDONLY : O_WRONLY)) {
  // Without O_CREAT a missing file gives -1, and && then skips the lock. There is no LOCK_NB, so
  // flock waits while a conflicting lock is held elsewhere.
  valid_ = handle_ >= 0 &&
           ::flock(static_cast<int>(handle_), holder == Holder::Reader ? LOCK_SH : LOCK_EX) == 0;
}

HeldFile::~HeldFile() {
  // Tests the descriptor, not valid_: the file may be open although flock failed.
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
  }
}

#if defined(__linux__)

namespace {

// Reads errno, so it must run straight after the call that failed.
std::string Failed(const char* what) {
  return std::string(what) + " failed: " + std::strerror(errno);
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
  if (::geteuid() != 0) {
    chmodded_ = ::chmod(folder_.c_str(), 0555) == 0;
    if (!chmodded_) {
      why_ = Failed("chmod");
    }
    return;
  }
  // Two steps are needed because Linux makes a bind mount read-only only through a remount.
  if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_ =
        "running as root, and a read-only bind mount is not allowed here (" + Failed("mount") + ")";
    return;
  }
  // Set before the remount, so that the destructor also takes off a bind mount whose remount
  // failed.
  mounted_ = true;
  if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    why_ = Failed("read-only remount");
  }
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
  if (chmodded_) {
    ::chmod(folder_.c_str(), 0755);
  }
}

SmallDisk::SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
  if (::geteuid() != 0) {
    why_ = "a small file system needs root to mount";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("kelvrane-test", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = "mounting a small tmpfs is not allowed here (" + Failed("mount") + ")";
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
}

#else

// Other systems have neither bind mounts nor tmpfs; the tests that need them are skipped.
ReadOnlyFolder::ReadOnlyFolder(std::string folder)
    : folder_(std::move(folder)), why_("not available on this system") {}
ReadOnlyFolder::~ReadOnlyFolder() = default;
SmallDisk::SmallDisk(std::string folder, std::size_t)
    : folder_(std::move(folder)), why_("not available on this system") {}
SmallDisk::~SmallDisk() = default;

#endif

}  // namespace kelvrane::test
