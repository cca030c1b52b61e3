#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os.h"

namespace tellvar {

void PrepareStandardOutput() {
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef F_SETPIPE_SZ
  // A report can be hundreds of megabytes: a larger pipe takes it in fewer
  // wake-ups of the reader. Refused above the system's limit, which is fine.
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

PathKind KindOfPath(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind::kMissing;
    *error = std::strerror(errno);
    return PathKind::kError;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string ImportName(const std::string& path) { return path; }

std::FILE* CreatePrivateTemp(std::string* path, std::string* error) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tellvar-input-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return nullptr;
  }
  *path = name;
  return file;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

bool StandardErrorIsTerminal() { return isatty(2) == 1; }

void PinLocalZone() {
  // glibc's default zone file; where it cannot be read the default is UTC,
  // which an unset TZ keeps giving.
  constexpr char kZoneFile[] = "/etc/localtime";
  if (std::getenv("TZ") == nullptr && access(kZoneFile, R_OK) == 0) {
    setenv("TZ", ":/etc/localtime", 0);
  }
}

bool LocalTimeOf(int64_t instant, std::tm* out) {
  const auto t = static_cast<time_t>(instant);
  if (static_cast<int64_t>(t) != instant) return false;
  // localtime_r reads the zone once; localtime looks the zone file up again
  // on every call, which a report of a large log makes tens of thousands of.
  return localtime_r(&t, out) != nullptr;
}

}  // namespace tellvar
