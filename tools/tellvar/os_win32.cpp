#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "os.h"

namespace tellvar {

void PrepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace tellvar
