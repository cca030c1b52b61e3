# Compiles header_compile.c with one compiler in every C and C++ dialect the
# header promises, -Wall -Wextra -pedantic -Werror, and checks that a false
# layout assertion stops the build.
#   cmake -DCC=<c compiler> -DCXX=<c++ compiler> -DINCLUDE=<dir> -DSOURCE=<file> -DWORK=<dir> -P check_modes.cmake
file(MAKE_DIRECTORY "${WORK}")
set(flags -Wall -Wextra -pedantic -Werror "-I${INCLUDE}" -c)
set(failures "")
foreach(std c89 c99 c11)
  execute_process(COMMAND ${CC} -std=${std} ${flags} -x c "${SOURCE}" -o "${WORK}/${std}.o"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${CC} -std=${std}:\n${out}\n")
  endif()
endforeach()
foreach(std c++98 c++11 c++17)
  execute_process(COMMAND ${CXX} -std=${std} ${flags} -x c++ "${SOURCE}" -o "${WORK}/${std}.o"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${CXX} -std=${std}:\n${out}\n")
  endif()
endforeach()
foreach(mode "c;c89;${CC}" "c++;c++98;${CXX}")
  list(GET mode 0 language)
  list(GET mode 1 std)
  list(GET mode 2 compiler)
  execute_process(COMMAND ${compiler} -std=${std} ${flags} -DTVSDK_CHECK_FALSE_ASSERTION -x ${language}
                          "${SOURCE}" -o "${WORK}/false-${std}.o"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    string(APPEND failures "${compiler} -std=${std}: a false layout assertion compiled\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "header compiles cleanly as C89, C99, C11, C++98, C++11, C++17 with ${CC} / ${CXX}")
