# Turns one list of exports into the link-time export files of a library:
#   tv_generate_exports(<list> MACRO <name> [STDCALL] LIBRARY <dll> COUNT <n>
#                       DIR <dir> DEF <file> MAP <file> [IMPORT_DEF <file>])
# reads the lines MACRO(Name), or with STDCALL MACRO(Name, N) where N is the
# argument bytes, of <list>; fails unless there are exactly <n>; writes into <dir>
#   DEF         for the DLL: Name, or _Name@N = Name@N (stdcall names are
#               exported decorated only)
#   IMPORT_DEF  for dlltool, to make a mingw import library: Name or Name@N
#   MAP         ELF version script exporting the plain names only
function(tv_generate_exports list_file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STDCALL" "MACRO;LIBRARY;COUNT;DIR;DEF;MAP;IMPORT_DEF" "")
  file(STRINGS "${list_file}" lines REGEX "^${arg_MACRO}\\(")
  set(def "LIBRARY ${arg_LIBRARY}\nEXPORTS\n")
  set(import_def "${def}")
  set(map "{\n  global:\n")
  if(arg_STDCALL)
    set(pattern "^${arg_MACRO}\\(([A-Za-z0-9_]+), *([0-9]+)\\)$")
  else()
    set(pattern "^${arg_MACRO}\\(([A-Za-z0-9_]+)\\)$")
  endif()
  set(count 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "Malformed export line in ${list_file}: ${line}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(arg_STDCALL)
      string(APPEND def "  _${name}@${CMAKE_MATCH_2} = ${name}@${CMAKE_MATCH_2}\n")
      string(APPEND import_def "  ${name}@${CMAKE_MATCH_2}\n")
    else()
      string(APPEND def "  ${name}\n")
      string(APPEND import_def "  ${name}\n")
    endif()
    string(APPEND map "    ${name};\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(NOT count EQUAL arg_COUNT)
    message(FATAL_ERROR "Expected ${arg_COUNT} exports in ${list_file}, found ${count}")
  endif()
  string(APPEND map "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT "${arg_DIR}/${arg_DEF}" CONTENT "${def}" @ONLY)
  file(CONFIGURE OUTPUT "${arg_DIR}/${arg_MAP}" CONTENT "${map}" @ONLY)
  if(arg_IMPORT_DEF)
    file(CONFIGURE OUTPUT "${arg_DIR}/${arg_IMPORT_DEF}" CONTENT "${import_def}" @ONLY)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
endfunction()

# Adds the string table and version block to a Windows module; the native
# build compiles the table into the platform layer instead.
function(tv_add_resources target)
  if(WIN32)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/resources/TellvarSDK.rc")
    # version.h is generated into the build tree.
    target_include_directories(${target} PRIVATE "${TVSDK_GENERATED_INCLUDE_DIR}")
  endif()
endfunction()
