// What differs between the systems the tool runs on.
#ifndef TELLVAR_TOOL_OS_H
#define TELLVAR_TOOL_OS_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace tellvar {

// Standard output carries UTF-8 bytes exactly as written: no newline
// translation, and a console shows them as UTF-8. A write beyond a file size
// limit fails with an error instead of killing the process.
void PrepareStandardOutput();

// The command line as UTF-8 (on Windows read as UTF-16, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Opens a file named in UTF-8.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class PathKind { kMissing, kRegular, kDirectory, kOther, kError };
// What a path names, following links; on kError, *error holds the OS's reason.
PathKind KindOfPath(const std::string& path, std::string* error);
// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// The name to give the SDK's 8-bit ImportLogs for `path`, or "" when the
// path has no name in the ANSI code page (then a copy must serve).
std::string ImportName(const std::string& path);

// A new private file in the system's temporary directory, open for writing;
// its path in *path. Null with *error set when none can be made.
std::FILE* CreatePrivateTemp(std::string* path, std::string* error);
void RemoveFile(const std::string& path);

bool StandardErrorIsTerminal();

// The host's local time at `instant`; false when the system cannot convert
// it. One zone for the whole run: the one in force at the first conversion.
bool LocalTimeOf(int64_t instant, std::tm* out);

// Keeps the system's zone for the whole run. Where TZ is unset, the C
// runtime looks its zone file up again at every conversion, the SDK's too;
// naming that file in TZ gives the same zone and has it read once.
void PinLocalZone();

}  // namespace tellvar

#endif
