/*
 * Resolves exports through the dynamic linker; the first lookup opens the library, and that one
 * result, even null, serves every later call.
 */
#include <dlfcn.h>

#include "loader.h"

namespace tvtest {

void* SdkLibrary() {
  static void* library = dlopen(TVSDK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  return library;
}

void* FindExport(const char* name, int) { return FindSymbol(name); }

void* FindSymbol(const std::string& symbol) {
  return SdkLibrary() ? dlsym(SdkLibrary(), symbol.c_str()) : nullptr;
}

bool ExportsAreDecorated() { return false; }

}  // namespace tvtest
