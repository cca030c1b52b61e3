# The version has one source, project(VERSION) in the top CMakeLists.txt: the
# header that the version resource and the native version block read is
# generated from it, and so is the package's version file.
if(PROJECT_VERSION_TWEAK STREQUAL "")
  set(TVSDK_VERSION_BUILD 0)
else()
  set(TVSDK_VERSION_BUILD ${PROJECT_VERSION_TWEAK})
endif()
set(TVSDK_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(TVSDK_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(TVSDK_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(TVSDK_GENERATED_INCLUDE_DIR "${PROJECT_BINARY_DIR}/generated/include")
configure_file("${PROJECT_SOURCE_DIR}/resources/version.h.in"
               "${TVSDK_GENERATED_INCLUDE_DIR}/version.h" @ONLY)
