// Win32 implementation of the OS layer: strings and the version block come
// from the resources of the module that holds this code, files are opened
// without sharing, the heap is msvcrt's.
#include <windows.h>

#include <malloc.h>

#include <cstring>
#include <new>

#include "platform/platform.h"

namespace tv::platform {
namespace {

// The module whose resources we read. Taken from this code's own address and
// pinned, so it is the right module under any file name and is never unloaded
// while the library's state lives.
HMODULE OwnModule() {
  static HMODULE module = [] {
    HMODULE handle = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&OwnModule), &handle);
    return handle;
  }();
  return module;
}

FileHandle* Win32Open(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return reinterpret_cast<FileHandle*>(file);
}

bool Win32Size(FileHandle* file, uint64_t* bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size) || size.QuadPart < 0) return false;
  *bytes = static_cast<uint64_t>(size.QuadPart);
  return true;
}

int64_t Win32Read(FileHandle* file, void* buffer, size_t capacity) {
  const DWORD request = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, request, &got, nullptr)) return -1;
  return got;
}

int64_t Win32ReadAt(FileHandle* file, uint64_t offset, void* buffer, size_t capacity) {
  const DWORD request = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  // On a handle opened for synchronous use the offset comes from here, the
  // call returns when the bytes are in (moving the file pointer), and the
  // system orders the calls on one handle.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, request, &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

void Win32Close(FileHandle* file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

// Every text the library hands out is Windows-1252.
constexpr UINT kTextCodePage = 1252;

constexpr FileOps kSystemFiles = {&Win32Open, &Win32Size, &Win32Read, &Win32Close, &Win32ReadAt};

}  // namespace

// The table is stored as UTF-16. Converting it to Windows-1252 here, rather
// than through LoadStringA and the host's ANSI code page, gives every host the
// same bytes (0xB0, 0xB2) whatever its language. Same cut as LoadStringA: at
// most limit - 1 characters and a NUL.
int32_t LoadResourceString(uint32_t id, char* buffer, int32_t limit) {
  if (limit <= 0) return 0;
  buffer[0] = '\0';
  const wchar_t* text = nullptr;
  // A zero buffer length asks for a read-only pointer into the resource.
  const int length = LoadStringW(OwnModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  const int units = length < limit - 1 ? length : limit - 1;
  if (units == 0) return 0;
  const int copied =
      WideCharToMultiByte(kTextCodePage, 0, text, units, buffer, limit - 1, nullptr, nullptr);
  if (copied <= 0) return 0;
  buffer[copied] = '\0';
  return copied;
}

bool QueryOwnVersionString(const char* path, std::string* value) {
  char fileName[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(OwnModule(), fileName, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName, &ignored);
  if (size == 0) return false;
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (!block) return false;
  bool found = false;
  if (GetFileVersionInfoA(fileName, 0, size, block)) {
    void* text = nullptr;
    UINT textLength = 0;
    if (VerQueryValueA(block, path, &text, &textLength) && text) {
      try {
        value->assign(static_cast<const char*>(text));
        found = true;
      } catch (...) {
      }
    }
  }
  HeapFree(GetProcessHeap(), 0, block);
  return found;
}

const FileOps& SystemFiles() { return kSystemFiles; }

size_t HeapBlockSize(const void* block) {
  return block ? _msize(const_cast<void*>(block)) : 0;
}

void ReturnFreedHeap() { _heapmin(); }

// The process heap stays as the host's runtime made it.
void AdviseHugePages(void*, size_t) {}

bool LocalTime(int64_t stamp, std::tm* out) {
  // msvcrt's time functions are 32-bit; stamps outside that range never convert.
  if (stamp < 0 || stamp > 0x7FFFFFFF) return false;
  const __time32_t t = static_cast<__time32_t>(stamp);
  const std::tm* result = _localtime32(&t);
  if (!result) return false;
  *out = *result;
  return true;
}

int64_t MakeLocalTime(std::tm* fields) { return static_cast<int64_t>(_mktime32(fields)); }

}  // namespace tv::platform
