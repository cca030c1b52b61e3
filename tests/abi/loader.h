// Loads the shipped library the way a host does and finds its exports.
#ifndef TVSDK_TESTS_ABI_LOADER_H
#define TVSDK_TESTS_ABI_LOADER_H

#include <string>

namespace tvtest {

// Loads the library once; null when it cannot be loaded.
void* SdkLibrary();
// Address of an export by the name a host uses on this system: _Name@N on
// Windows, Name elsewhere.
void* FindExport(const char* name, int argumentBytes);
// Address of an arbitrary symbol name, or null.
void* FindSymbol(const std::string& symbol);
// True where exports carry decorated names.
bool ExportsAreDecorated();

}  // namespace tvtest

#endif
