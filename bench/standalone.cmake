# For a tree whose top level does not add bench/ itself: passed as
# CMAKE_PROJECT_TellvarSDK_INCLUDE, it defines the benchmark programs once
# every other directory is defined.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include "${CMAKE_SOURCE_DIR}/bench/targets.cmake")
