/*
 * Replaces a file on Windows. Open follows a link to its final target and creates a new file
 * beside it, wrapping the handle first in a C descriptor and then in a stream; Commit flushes the
 * stream and the system's buffers, closes the file and moves it over the target. Paths are kept as
 * narrow strings in the object and widened for the system calls. Targets of kind kOther are
 * written directly, and standard output is flushed but left open.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "log.h"
#include "os.h"
#include "os_win32.h"
#include "safe_file.h"

namespace tellvar {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ToolError("cannot write " + path + ": " + reason);
}

// Accepts both separators and keeps a leading one: "\a.hex" gives "\", and a bare name gives ".".
std::wstring DirectoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::wstring BaseOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A link's final target, so that the link stays a link.
std::wstring FinalPath(const std::string& user, const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the handle is for what the link leads to.
  // FILE_FLAG_BACKUP_SEMANTICS lets it be a directory, which Open can then refuse by name.
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(user, "it is a link whose target cannot be opened: " + SystemMessage(GetLastError()));
  wchar_t buffer[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= 32768) Fail(user, SystemMessage(GetLastError()));
  return std::wstring(buffer, n);
}

std::wstring TempName(const std::wstring& target) {
  static std::mt19937_64 random{std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount()};
  wchar_t suffix[24];
  swprintf(suffix, 24, L"%016llx", static_cast<unsigned long long>(random()));
  return DirectoryOf(target) + L"\\." + BaseOf(target) + L".tellvar-" + suffix;
}

}  // namespace

OutputFile OutputFile::Open(const std::string& path) {
  OutputFile file;
  if (OpenWithoutFile(path, &file)) return file;
  const std::wstring target = FinalPath(path, Widen(path));
  file.target_ = Narrow(target);
  std::string reason;
  const PathKind kind = KindOfPath(file.target_, &reason);
  if (kind == PathKind::kError) Fail(path, reason);
  if (kind == PathKind::kDirectory) Fail(path, "it is a directory");
  if (kind == PathKind::kOther) {
    file.stream_ = _wfopen(target.c_str(), L"wb");
    if (file.stream_ == nullptr) Fail(path, std::strerror(errno));
    return file;
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring temp;
  for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temp = TempName(target);
    // CREATE_NEW fails if the name exists, and the share mode of 0 keeps other programs from
    // opening the file while it is written.
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a taken name is worth another attempt; any other error ends at once.
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      Fail(path, SystemMessage(GetLastError()));
    }
  }
  if (h == INVALID_HANDLE_VALUE) Fail(path, "no free temporary name beside it");
  // Recorded only once the file exists, so Discard cannot delete a file this object did not
  // create.
  file.temp_ = Narrow(temp);
  // From here on the descriptor owns the handle: a later failure closes the descriptor, not the
  // handle. _O_BINARY keeps line ends as written.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    DeleteFileW(temp.c_str());
    Fail(path, std::strerror(errno));
  }
  file.stream_ = _fdopen(fd, "wb");
  if (file.stream_ == nullptr) {
    _close(fd);
    DeleteFileW(temp.c_str());
    Fail(path, std::strerror(errno));
  }
  file.replace_ = true;
  return file;
}

void OutputFile::Commit() {
  if (stream_ == nullptr || committed_) return;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    const int error = errno != 0 ? errno : EIO;
    Discard();
    Fail(path_, std::strerror(error));
  }
  if (standardOutput_) {
    committed_ = true;
    stream_ = nullptr;
    return;
  }
  if (!replace_) {
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) Fail(path_, std::strerror(errno));
    committed_ = true;
    return;
  }
  // fflush hands the data to the system; this sends it to the disk, so that the move does not put
  // an incomplete file in place.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_))))) {
    const DWORD error = GetLastError();
    Discard();
    Fail(path_, SystemMessage(error));
  }
  // The file must be closed before the move, since it was opened without sharing.
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0) {
    const int error = errno;
    Discard();
    Fail(path_, std::strerror(error));
  }
  // Replaces an existing target, and with MOVEFILE_WRITE_THROUGH returns only when the move is on
  // the disk.
  if (!MoveFileExW(Widen(temp_).c_str(), Widen(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    Discard();
    Fail(path_, SystemMessage(error));
  }
  // The temporary name is gone after the move, so the destructor has nothing to remove.
  temp_.clear();
  committed_ = true;
}

}  // namespace tellvar
