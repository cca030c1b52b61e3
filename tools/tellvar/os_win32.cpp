/*
 * Carries out the tool's file, console, argument and time requests through Win32 and the C
 * runtime. Paths and arguments are held as UTF-8 and turned into UTF-16 by Widen just before a
 * wide call; Narrow brings wide results back. Refusals by the system come back as a null, false,
 * empty or kError result, with a message where the function has an error parameter. Nothing is
 * kept between calls except the standard streams' modes and the console's code page, which must be
 * set before the first output.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "os.h"
#include "os_win32.h"

namespace tellvar {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures and the second fills. The length is passed explicitly, so n
  // counts no terminator: "é.txt" is 6 bytes and gives n = 5. A length of zero is an error to the
  // API, hence the early return.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block in text, which is why its
  // address is passed under a cast and LocalFree must release it. IGNORE_INSERTS leaves marks such
  // as %1 alone, since no arguments are supplied for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"";
  if (text != nullptr) LocalFree(text);
  // System texts end in a full stop and a line break: "Access is denied.\r\n" loses three
  // characters here, so it can stand inside a longer message.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(error) : Narrow(message);
}

// Text mode would write each \n as \r\n and end input at a Ctrl-Z byte; binary mode passes bytes
// through unchanged.
void PrepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

namespace {

struct StartupInfo {
  int newMode;
};

}  // namespace

// The C runtime's own wide parse of the command line (the one its narrow argv
// comes from), so the words match one for one; no other DLL is needed.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                              StartupInfo* info);

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{0};
  // Wildcard expansion is off, so an argument like *.log stays as typed. A count different from
  // argc means the two lists don't correspond, and the narrow one is used.
  if (__wgetmainargs(&count, &words, &environment, 0, &info) != 0 || words == nullptr || count != argc) {
    // Not expected; the 8-bit words are better than none.
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(Narrow(words[i]));
  return out;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

PathKind KindOfPath(const std::string& path, std::string* error) {
  const std::wstring wide = Widen(path);
  // Devices (NUL, CON) and pipes are no files to stat or replace.
  HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Access 0 asks for no reading or writing, and backup semantics let a directory be opened. A
  // failed open decides nothing; the stat below does.
  if (h != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return PathKind::kOther;
  }
  struct _stat64 st;
  if (_wstat64(wide.c_str(), &st) != 0) {
    // The runtime's stat refuses a directory named with a trailing slash.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kRegular;
    }
    // Read straight after the failed attribute query, before another call can replace it; errno
    // still comes from the stat. The error text is set only for kError, not for a missing path.
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || errno == ENOENT) return PathKind::kMissing;
    *error = SystemMessage(code);
    return PathKind::kError;
  }
  if ((st.st_mode & _S_IFMT) == _S_IFREG) return PathKind::kRegular;
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) return PathKind::kDirectory;
  return PathKind::kOther;
}

// Compares volume serial number and file index, so two spellings or hard links of one file match.
// False also covers a path that can't be opened, such as one that doesn't exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    HANDLE h = CreateFileW(Widen(*paths[i]).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(h, &info[i]);
    CloseHandle(h);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

namespace {

// The name in the ANSI code page, or "" when a character has none there.
std::string Ansi(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, &lossy);
  // Without NO_BEST_FIT a character could be swapped for a lookalike and the result would name
  // another file; with it, such a character sets lossy.
  if (n <= 0 || lossy) return std::string();
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                      n, nullptr, &lossy);
  return lossy ? std::string() : ansi;
}

}  // namespace

// Tries the path itself first, then its short form; an empty result means neither fits the ANSI
// code page.
std::string ImportName(const std::string& path) {
  const std::wstring wide = Widen(path);
  std::string ansi = Ansi(wide);
  if (!ansi.empty()) return ansi;
  // The short name, where the volume keeps one, is plain ASCII.
  const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::wstring shortName(n, L'\0');
  const DWORD got = GetShortPathNameW(wide.c_str(), shortName.data(), n);
  // The measuring call counts the terminator, the filling call doesn't: for C:\ABCDEF~1.TXT n is
  // 16 and got is 15. A got of n or more means the buffer was too small.
  if (got == 0 || got >= n) return std::string();
  shortName.resize(got);
  return Ansi(shortName);
}

std::FILE* CreatePrivateTemp(std::string* path, std::string* error) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // A unique number of 0 makes the system pick an unused name and create the empty file, which
  // reserves it; the open below reuses that file.
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"tlv", 0, name) == 0) {
    *error = SystemMessage(GetLastError());
    return nullptr;
  }
  std::FILE* file = _wfopen(name, L"wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    // The file already exists at this point, so a failed open has to remove it. On success the
    // caller owns both the stream and the file, and path is set only then.
    DeleteFileW(name);
    return nullptr;
  }
  *path = Narrow(name);
  return file;
}

void RemoveFile(const std::string& path) { DeleteFileW(Widen(path).c_str()); }

bool StandardErrorIsTerminal() { return _isatty(2) != 0; }

void PinLocalZone() {}  // the runtime reads the zone once already

bool LocalTimeOf(int64_t instant, std::tm* out) {
  const auto t = static_cast<time_t>(instant);
  // Catches a time_t narrower than 64 bits: in 32 bits, 2147483648 would wrap to a negative number
  // and not compare equal.
  if (static_cast<int64_t>(t) != instant) return false;
  // The runtime reads the zone once; the tool is single-threaded where it
  // converts, so the shared result is safe to copy.
  const std::tm* local = std::localtime(&t);
  // The runtime gives null for instants it can't convert; out is then left untouched.
  if (local == nullptr) return false;
  *out = *local;
  return true;
}

}  // namespace tellvar
