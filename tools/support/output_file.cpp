/*
 * Writes output through a temporary file that takes the target's name only at the end. Open
 * creates that file and notes its device and inode, Write appends through the open descriptor, and
 * Commit compares the noted identity with what the temporary path names before it renames or
 * copies. The committed_ flag tells the destructor whether the temporary name still has to be
 * removed.
 */
#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

// Why a path that exists cannot be written, or nullptr for a regular file.
const char* NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISLNK(mode)) return "is a symbolic link (name the file it points to, or remove the link)";
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is set to 0 and put straight back. A mask of
  // 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    // A signal that arrives before any byte is written is no error; a short write is handled by
    // moving p and n forward.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// A new file from a mkstemp template; -1 with errno set.
int MakeTemp(std::string* path) {
  std::string buf = *path;
  // mkostemp changes its argument in place, so it works on a copy and *path takes the new name
  // only on success.
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) *path = buf;
  return fd;
}

}  // namespace

std::string CannotWrite(const std::string& path, int err) {
  return "cannot write " + path + ": " + std::strerror(err);
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& target, std::string* error,
                                             Existing existing) {
  std::unique_ptr<OutputFile> f(new OutputFile);
  f->target_ = target;
  f->existing_ = existing;
  mode_t mode = NewFileMode();
  if (target == "-") {
    f->to_stdout_ = true;
    const char* tmp = std::getenv("TMPDIR");
    f->temp_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavik-out-XXXXXX";
    f->fd_ = MakeTemp(&f->temp_);
    if (f->fd_ < 0) {
      *error = CannotWrite(f->temp_, errno);
      return nullptr;
    }
  } else {
    if (target.empty()) {
      *error = "cannot write an empty file name";
      return nullptr;
    }
    struct stat st;
    // lstat looks at the link itself, so a symbolic link is refused even when it points to a
    // regular file or to nothing.
    if (::lstat(target.c_str(), &st) == 0) {
      if (const char* why = NotRegular(st.st_mode)) {
        *error = "cannot write " + target + ": " + why;
        return nullptr;
      }
      if (existing == Existing::kKeep) {
        *error = CannotWrite(target, EEXIST);
        return nullptr;
      }
      mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
      *error = CannotWrite(target, errno);
      return nullptr;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    f->temp_ = dir + "." + base + ".tavik-XXXXXX";
    f->fd_ = MakeTemp(&f->temp_);
    // The longer template adds 14 bytes to the base name, so a 250-byte name would pass a 255-byte
    // limit that the target itself meets. The second try leaves the base name out.
    if (f->fd_ < 0 && errno == ENAMETOOLONG) {
      f->temp_ = dir + ".tavik-XXXXXX";
      f->fd_ = MakeTemp(&f->temp_);
    }
    if (f->fd_ < 0) {
      *error = CannotWrite(target, errno);
      return nullptr;
    }
  }
  struct stat st;
  // mkostemp creates the file with mode 0600, so the replaced file's mode, or the one the umask
  // gives, is applied here.
  if (::fchmod(f->fd_, mode) != 0 || ::fstat(f->fd_, &st) != 0) {
    *error = CannotWrite(target, errno);
    return nullptr;  // the destructor removes the temporary file
  }
  f->dev_ = st.st_dev;
  f->ino_ = st.st_ino;
  return f;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::Write(std::span<const uint8_t> bytes, std::string* error) {
  if (!WriteAll(fd_, bytes.data(), bytes.size())) {
    *error = CannotWrite(target_, errno);
    return false;
  }
  return true;
}

uintmax_t OutputFile::size() const {
  struct stat st;
  return ::fstat(fd_, &st) == 0 ? uintmax_t(st.st_size) : 0;
}

bool OutputFile::CopyToStdout(std::string* error) {
  // Text still in stdio's buffer must go out before the raw writes below, or the order would be
  // mixed up.
  std::fflush(stdout);
  uint8_t buf[65536];
  for (off_t at = 0;;) {
    // pread takes its own offset, so the copy starts at byte 0 although the descriptor stands at
    // the end of what was written.
    ssize_t n = ::pread(fd_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + temp_ + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(STDOUT_FILENO, buf, size_t(n))) {
      *error = CannotWrite("standard output", errno);
      return false;
    }
    at += n;
  }
}

bool OutputFile::Commit(std::string* error) {
  struct stat st;
  if (::lstat(temp_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev_ || st.st_ino != ino_) {
    *error = "cannot write " + target_ + ": its temporary file " + temp_ + " was moved or replaced";
    return false;
  }
  if (to_stdout_) {
    if (!CopyToStdout(error)) return false;
    ::unlink(temp_.c_str());
    committed_ = true;
    return true;
  }
  // The data is flushed to disk before the rename, so that a crash cannot leave the target's name
  // on a file whose contents were never stored.
  if (::fsync(fd_) != 0) {
    *error = CannotWrite(target_, errno);
    return false;
  }
  // The target is checked again because it may have changed since Open. A target that does not
  // exist is the normal case for a new file.
  if (::lstat(target_.c_str(), &st) == 0) {
    if (const char* why = NotRegular(st.st_mode)) {
      *error = "cannot write " + target_ + ": " + why;
      return false;
    }
  }
  int rc = 0;
  if (existing_ == Existing::kKeep) {
    // The kernel checks and renames in one step, so a file created after Open's check makes this
    // fail with EEXIST.
    rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {  // a file system without it: a hard link never replaces either
      rc = ::link(temp_.c_str(), target_.c_str());
      // After link both names point to the same file, so the temporary one is dropped.
      if (rc == 0) ::unlink(temp_.c_str());
    }
  } else {
    rc = ::rename(temp_.c_str(), target_.c_str());
  }
  if (rc != 0) {
    *error = CannotWrite(target_, errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace tools
