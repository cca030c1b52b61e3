# Compile and link flags as interface targets, linked by every target of the
# tree (libraries, tools, tests, fuzz and benchmark programs):
#   tvsdk_exactness   same doubles in both builds: no fused multiply-adds, and
#                     SSE2 rather than x87 arithmetic on 32-bit Windows
#   tvsdk_warnings    the warning set; errors with TVSDK_WERROR
#   tvsdk_sanitizers  AddressSanitizer and UndefinedBehaviorSanitizer with
#                     TVSDK_SANITIZE
#   tvsdk_flags       all of the above, and on Windows programs that carry
#                     their runtime (no libwinpthread-1.dll at run time)
add_library(tvsdk_exactness INTERFACE)
set(tvsdk_exactness_options -ffp-contract=off)
if(WIN32)
  list(APPEND tvsdk_exactness_options -msse2 -mfpmath=sse)
endif()
target_compile_options(tvsdk_exactness INTERFACE ${tvsdk_exactness_options})
# With link-time optimisation the code is generated at the link: it gets the
# same options.
target_link_options(tvsdk_exactness INTERFACE ${tvsdk_exactness_options})

# Optimised GCC builds are linked with link-time optimisation: every record
# and every read crosses from the stores into the catalogue and the unit
# tables, which are translation units of their own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT tvsdk_ipo OUTPUT tvsdk_ipo_reason LANGUAGES C CXX)
  if(tvsdk_ipo)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(STATUS "No link-time optimisation: ${tvsdk_ipo_reason}")
  endif()
endif()

add_library(tvsdk_warnings INTERFACE)
target_compile_options(tvsdk_warnings INTERFACE -Wall -Wextra)
if(TVSDK_WERROR)
  target_compile_options(tvsdk_warnings INTERFACE -Werror)
endif()

add_library(tvsdk_sanitizers INTERFACE)
if(TVSDK_SANITIZE)
  target_compile_options(tvsdk_sanitizers INTERFACE
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_link_options(tvsdk_sanitizers INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

add_library(tvsdk_flags INTERFACE)
target_link_libraries(tvsdk_flags INTERFACE tvsdk_exactness tvsdk_warnings tvsdk_sanitizers)
if(WIN32)
  target_link_options(tvsdk_flags INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-static>)
endif()
