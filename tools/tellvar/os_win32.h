// Helpers the Windows-only files of the tool share.
#ifndef TELLVAR_TOOL_OS_WIN32_H
#define TELLVAR_TOOL_OS_WIN32_H

#include <string>

namespace tellvar {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// The system's text for an error code from GetLastError, in UTF-8.
std::string SystemMessage(unsigned long error);

}  // namespace tellvar

#endif
