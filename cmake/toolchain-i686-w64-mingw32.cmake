# Cross-build for 32-bit Windows with mingw-w64 (posix thread model, which
# GoogleTest needs). Tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program of the build that runs under Wine (tests, fixtures, examples)
# runs with this one environment: its own prefix, UTC, the code page that
# gives Windows-1252 texts, and no debug output.
set(TV_WINE_ENV LANG=C.UTF-8 TZ=UTC WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
                WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${TV_WINE_ENV} wine)
