/*
 * Replaces a file on POSIX systems in two steps. Open finds the real target and prepares a stream,
 * normally to a temporary file in the same directory, and Commit flushes, syncs and renames it
 * over the target. A target that is not a regular file is opened directly, and standard output is
 * only flushed. The flags that Open sets (replace_, unnamed_, standardOutput_) choose the path
 * through Commit, and on failure Discard closes the stream and removes the temporary name before
 * the error is thrown.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "log.h"
#include "safe_file.h"

namespace tellvar {
namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ToolError("cannot write " + path + ": " + reason);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which need not exist yet).
std::string ResolveLinks(const std::string& user, std::string path) {
  // The limit ends a cycle of links, which is then reported as ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) Fail(user, Reason(errno));
    link.resize(static_cast<size_t>(n));
    // A relative link counts from the directory of the link, not the working directory: /a/b/log
    // pointing to ../c/log becomes /a/b/../c/log.
    path = (!link.empty() && link[0] == '/') ? link : DirectoryOf(path) + "/" + link;
  }
  Fail(user, Reason(ELOOP));
}

// The mask can only be read by setting it, so it is set to 0 and put straight back. A mask of 022
// gives 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself last through a crash. Failures are not reported, because the new file is
// already in place.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems refuse a directory sync; the rename stands
  close(fd);
}

// The name is in the target's directory because rename cannot cross file systems.
std::string TempName(const std::string& dir, const std::string& base) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return dir + "/." + base + ".tellvar-" + suffix;
}

}  // namespace

OutputFile OutputFile::Open(const std::string& path) {
  OutputFile file;
  if (OpenWithoutFile(path, &file)) return file;
  file.target_ = ResolveLinks(path, path);
  struct stat st;
  const bool exists = stat(file.target_.c_str(), &st) == 0;
  // ENOENT is the one failure allowed: the target does not exist yet and will be created.
  if (!exists && errno != ENOENT) Fail(path, Reason(errno));
  if (exists && S_ISDIR(st.st_mode)) Fail(path, "it is a directory");
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device: nothing to replace, and no place to rename to.
    file.stream_ = std::fopen(file.target_.c_str(), "wb");
    if (file.stream_ == nullptr) Fail(path, Reason(errno));
    return file;
  }
  // Replacing by rename needs only the directory: a file its owner made
  // read-only is refused as a write in place would be.
  if (exists && access(file.target_.c_str(), W_OK) != 0) Fail(path, Reason(errno));
  const std::string dir = DirectoryOf(file.target_);
  const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
  int fd = -1;
#ifdef O_TMPFILE
  // Unnamed until it is complete: a kill leaves nothing behind. Its name comes
  // from /proc at Commit, so without /proc a named file serves.
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // These three errors are how open answers where O_TMPFILE is not supported; they lead to the
    // named file below. Any other error would stop that one too.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(path, Reason(errno));
    file.unnamed_ = fd >= 0;
  }
#endif
  if (fd < 0) {
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      file.temp_ = TempName(dir, BaseOf(file.target_));
      // O_EXCL refuses a name that is already taken, so an existing file is not opened; EEXIST
      // just tries another name.
      fd = open(file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) Fail(path, Reason(errno));
    }
    if (fd < 0) Fail(path, "no free temporary name in " + dir);
  }
  // The file was created with 0600, and only now gets the mode of the file it replaces. fchmod,
  // unlike open, is not subject to the umask.
  if (fchmod(fd, mode) != 0) {
    const int error = errno;
    close(fd);
    if (!file.temp_.empty()) unlink(file.temp_.c_str());
    Fail(path, Reason(error));
  }
  file.stream_ = fdopen(fd, "wb");
  if (file.stream_ == nullptr) {
    // Saved first, because close and unlink can change errno.
    const int error = errno;
    close(fd);
    if (!file.temp_.empty()) unlink(file.temp_.c_str());
    Fail(path, Reason(error));
  }
  file.replace_ = true;
  return file;
}

void OutputFile::Commit() {
  // A second call, or one on an object that was moved from, does nothing.
  if (stream_ == nullptr || committed_) return;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    const int error = errno != 0 ? errno : EIO;
    Discard();
    Fail(path_, Reason(error));
  }
  if (standardOutput_) {
    committed_ = true;
    stream_ = nullptr;
    return;
  }
  if (!replace_) {
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) Fail(path_, Reason(errno));
    committed_ = true;
    return;
  }
  const int fd = fileno(stream_);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fsync(fd) != 0) {
    const int error = errno;
    Discard();
    Fail(path_, Reason(error));
  }
  const std::string dir = DirectoryOf(target_);
  if (unnamed_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int error = EEXIST;
    for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
      temp_ = TempName(dir, BaseOf(target_));
      // linkat does not replace an existing file, so the unnamed file first gets a temporary name,
      // and the rename below does the replacing.
      error = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    if (error != 0) {
      // The last name tried was not created here, so Discard must not remove it.
      temp_.clear();
      Discard();
      Fail(path_, Reason(error));
    }
  }
  if (std::fclose(stream_) != 0) {
    const int error = errno;
    // fclose ends the stream even when it fails, so Discard must not close it again.
    stream_ = nullptr;
    Discard();
    Fail(path_, Reason(error));
  }
  stream_ = nullptr;
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    Fail(path_, Reason(error));
  }
  temp_.clear();
  committed_ = true;
  SyncDirectory(dir);
}

}  // namespace tellvar
