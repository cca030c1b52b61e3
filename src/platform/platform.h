// The few operating-system services the library needs. win32/ and posix/
// implement them; the build picks one. Nothing else in the tree knows which
// system it runs on.
#ifndef TVSDK_PLATFORM_PLATFORM_H
#define TVSDK_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace tv::platform {

// ---- String table ----

// Copies string `id` of the library's string table into `buffer`: at most
// limit - 1 bytes and a NUL. Writes nothing when limit is 0 or less, and an
// empty text for an id the table does not hold. Returns the bytes copied.
int32_t LoadResourceString(uint32_t id, char* buffer, int32_t limit);

// ---- Version block ----

// Reads one string value of the library's own version block by its query
// path, e.g. "\\StringFileInfo\\040904b0\\Comments". False when the block or
// the value is missing or memory runs out.
bool QueryOwnVersionString(const char* path, std::string* value);

// ---- Files ----

struct FileHandle;

// File access goes through this table so that tests can make any step fail.
struct FileOps {
  // Opens an existing file for reading (exclusively where the system allows);
  // null on failure. Never creates a file.
  FileHandle* (*open)(const char* path);
  // Total size in bytes; false on failure.
  bool (*size)(FileHandle* file, uint64_t* bytes);
  // Reads up to `capacity` bytes; returns the count, 0 at the end, -1 on error.
  int64_t (*read)(FileHandle* file, void* buffer, size_t capacity);
  void (*close)(FileHandle* file);
  // Reads up to `capacity` bytes from `offset` on, as `read` does; several
  // threads may call it on one file at once. It may move the position `read`
  // goes on from, so a caller reads a file one way only. Null in a table
  // without it: callers then read in order with `read`.
  int64_t (*readAt)(FileHandle* file, uint64_t offset, void* buffer, size_t capacity);
};

const FileOps& Files();
const FileOps& SystemFiles();
// Tests only: replaces the table (null restores the system's); returns the previous one.
const FileOps* SetFilesForTesting(const FileOps* ops);

// ---- Heap ----

// Usable size of a block from the C runtime heap (malloc/calloc/realloc).
size_t HeapBlockSize(const void* block);
// Hands free heap memory back to the system. An acquisition frees millions of
// small payload blocks that lie below what the stores keep; without this they
// stay resident for the life of the process.
void ReturnFreedHeap();
// Asks for huge pages behind a large heap block that is about to be filled,
// where the system offers them: first touch of fresh memory then costs one
// fault per 2 MiB instead of one per 4 KiB. Changes nothing for small blocks,
// whose pages the heap shares with other blocks.
void AdviseHugePages(void* block, size_t bytes);

// ---- Local time ----

// Local broken-down time of a time stamp; false when the runtime cannot convert it.
bool LocalTime(int64_t stamp, std::tm* out);
// The runtime's mktime on local time: normalises *fields, returns -1 on failure.
int64_t MakeLocalTime(std::tm* fields);

}  // namespace tv::platform

#endif
