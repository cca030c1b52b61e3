/*
 * Resolves exports through the Windows loader; the first lookup loads the library, and a name such
 * as Foo with 8 argument bytes is sought as _Foo@8.
 */
#include <windows.h>

#include "loader.h"

namespace tvtest {

void* SdkLibrary() {
  static HMODULE library = LoadLibraryA(TVSDK_LIBRARY_PATH);
  return reinterpret_cast<void*>(library);
}

void* FindExport(const char* name, int argumentBytes) {
  return FindSymbol("_" + std::string(name) + "@" + std::to_string(argumentBytes));
}

void* FindSymbol(const std::string& symbol) {
  if (!SdkLibrary()) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(SdkLibrary()), symbol.c_str()));
}

bool ExportsAreDecorated() { return true; }

}  // namespace tvtest
