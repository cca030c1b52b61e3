# What a host developer receives: the install tree and the packages made of
# it (a Debian package natively, a ZIP of the Windows tree). Included once
# from the top level, after every target exists.
#
# Native tree                          Windows tree
#   include/TellvarSDK.h                 include/TellvarSDK.h
#   lib/libtellvarsdk.so.1 (+ .so)       bin/TellvarSDK.dll, bin/Tellvar.dll
#   lib/libtellvar.so                    bin/tellvar.exe
#   bin/tellvar                          lib/libTellvarSDK.a (mingw), lib/TellvarSDK.lib (MSVC)
#   lib/pkgconfig/tellvarsdk.pc          lib/TellvarSDK.def, lib/TellvarSDK-import.def
#   lib/cmake/TellvarSDK/                lib/pkgconfig/, lib/cmake/TellvarSDK/
#   share/doc/tellvarsdk/                docs/
include(CMakePackageConfigHelpers)

set(tv_generated "${PROJECT_BINARY_DIR}/generated")
if(WIN32)
  set(TVSDK_DOC_DIR docs)
else()
  set(TVSDK_DOC_DIR share/doc/tellvarsdk)
  # libtellvarsdk.so.1 -> .so.<project version>: the one project version
  # also names the packages and the package files below.
  set_target_properties(tellvarsdk PROPERTIES
    VERSION "${PROJECT_VERSION}" SOVERSION "${PROJECT_VERSION_MAJOR}"
    # The device library is installed beside the SDK.
    INSTALL_RPATH "$ORIGIN")
  if(TARGET tellvar_tool)
    set_target_properties(tellvar_tool PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  endif()
endif()

install(FILES "${PROJECT_SOURCE_DIR}/include/TellvarSDK.h" DESTINATION include)

if(WIN32)
  # An import library for MSVC's linker: COFF short imports whose import name
  # is the decorated name the DLL exports (_Name@N, name type "name"), as
  # lib.exe makes from a .def listing those names. lld-link writes one from
  # the .def alone. dlltool's archives do not serve: llvm-dlltool strips the
  # underscore from the import name (the loader then finds no Name@N), and
  # GNU dlltool's objects fail /SAFESEH.
  find_program(TVSDK_LLD_LINK NAMES lld-link lld-link-14)
  if(TVSDK_LLD_LINK)
    file(STRINGS "${tv_generated}/TellvarSDK.def" tv_def_lines REGEX "^  _")
    set(tv_msvc_def "LIBRARY TellvarSDK.dll\nEXPORTS\n")
    foreach(line IN LISTS tv_def_lines)
      string(REGEX REPLACE "^  (_[A-Za-z0-9_]+@[0-9]+) = .*" "  \\1" line "${line}")
      string(APPEND tv_msvc_def "${line}\n")
    endforeach()
    file(CONFIGURE OUTPUT "${tv_generated}/TellvarSDK-msvc.def" CONTENT "${tv_msvc_def}" @ONLY)
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/TellvarSDK.lib"
      COMMAND "${TVSDK_LLD_LINK}" -machine:x86 "-def:${tv_generated}/TellvarSDK-msvc.def"
              -out:TellvarSDK.dll "-implib:${PROJECT_BINARY_DIR}/TellvarSDK.lib"
      DEPENDS "${tv_generated}/TellvarSDK-msvc.def"
      WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/generated"
      COMMENT "MSVC import library TellvarSDK.lib"
      VERBATIM)
    add_custom_target(tellvarsdk_msvc_implib ALL DEPENDS "${PROJECT_BINARY_DIR}/TellvarSDK.lib")
    install(FILES "${PROJECT_BINARY_DIR}/TellvarSDK.lib" DESTINATION lib)
  else()
    message(STATUS "lld-link not found (Debian package lld): the tree gets no MSVC import library")
  endif()

  install(TARGETS tellvarsdk RUNTIME DESTINATION bin ARCHIVE EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_BINARY_DIR}/libTellvarSDK.a"
                "${tv_generated}/TellvarSDK.def"
                "${tv_generated}/TellvarSDK-import.def"
          DESTINATION lib)
  set(TVSDK_INSTALL_LOCATION "bin/TellvarSDK.dll")
  set(TVSDK_INSTALL_IMPLIB "lib/libTellvarSDK.a")
  set(TVSDK_INSTALL_SONAME "")
  set(TVSDK_PC_LIB TellvarSDK)
else()
  install(TARGETS tellvarsdk LIBRARY DESTINATION lib)
  set(TVSDK_INSTALL_LOCATION "lib/libtellvarsdk.so.${PROJECT_VERSION_MAJOR}")
  set(TVSDK_INSTALL_IMPLIB "")
  set(TVSDK_INSTALL_SONAME "libtellvarsdk.so.${PROJECT_VERSION_MAJOR}")
  set(TVSDK_PC_LIB tellvarsdk)
endif()
if(TARGET tellvar)
  install(TARGETS tellvar RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE EXCLUDE_FROM_ALL)
endif()
if(TARGET tellvar_tool)
  install(TARGETS tellvar_tool RUNTIME DESTINATION bin)
endif()

# CMake package: find_package(TellvarSDK 1.0) takes any 1.x.
configure_file("${PROJECT_SOURCE_DIR}/cmake/TellvarSDKConfig.cmake.in"
               "${tv_generated}/TellvarSDKConfig.cmake" @ONLY)
write_basic_package_version_file("${tv_generated}/TellvarSDKConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${tv_generated}/TellvarSDKConfig.cmake" "${tv_generated}/TellvarSDKConfigVersion.cmake"
        DESTINATION lib/cmake/TellvarSDK)

# pkg-config. The Windows tree is unzipped anywhere: its prefix is found from
# the .pc file's own place. The native prefix is the one installed to (the
# Debian package's is /usr, which pkg-config then leaves out of the flags),
# written at install time so that --prefix and DESTDIR both hold.
set(tv_pc_prefix "@tv_pc_prefix@")  # filled in by the second pass, at install time
configure_file("${PROJECT_SOURCE_DIR}/cmake/tellvarsdk.pc.in" "${tv_generated}/tellvarsdk.pc.in" @ONLY)
if(WIN32)
  set(tv_pc_install_prefix "\\\${pcfiledir}/../..")
else()
  set(tv_pc_install_prefix "\${CMAKE_INSTALL_PREFIX}")
endif()
# Each destination gets its own intermediate copy: installs to several
# prefixes at once (cpack, a test beside another) would otherwise write one
# file in the build tree together, and one could install the other's prefix.
install(CODE "
  set(tv_pc_prefix \"${tv_pc_install_prefix}\")
  string(MD5 tv_pc_tag \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(tv_pc_dir \"${tv_generated}/install/\${tv_pc_tag}\")
  configure_file(\"${tv_generated}/tellvarsdk.pc.in\" \"\${tv_pc_dir}/tellvarsdk.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/pkgconfig\" TYPE FILE
       FILES \"\${tv_pc_dir}/tellvarsdk.pc\")
  file(REMOVE_RECURSE \"\${tv_pc_dir}\")
")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${TVSDK_DOC_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${TVSDK_DOC_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/samples/" DESTINATION "${TVSDK_DOC_DIR}/samples")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/" DESTINATION "${TVSDK_DOC_DIR}/examples")

# Packages: cpack -G DEB natively, cpack -G ZIP in the win32 tree.
set(CPACK_PACKAGE_NAME tellvarsdk)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tellvar Instruments")
set(CPACK_PACKAGE_CONTACT "TellvarSDK maintainers <tellvarsdk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Host-side SDK of the Tellvar OBD-II data logger")
set(CPACK_PACKAGE_DESCRIPTION
    "The SDK library, its C header, the simulated device library, the tellvar\ncommand-line tool, CMake and pkg-config files, and the documentation.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Packages carry stripped binaries; the build tree keeps the debug information.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tellvarsdk-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the binaries' own needs (dpkg-shlibdeps); the package's own
  # libraries are found beside them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/src" "${PROJECT_BINARY_DIR}/sim")
  # shlibs and the ldconfig trigger for libtellvarsdk.so.1.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()
include(CPack)
