# The benchmark programs: native builds only, and only where Google Benchmark
# is installed. The import timer is a plain host of the shipped library and is
# built in both.
if(TARGET tv_import_timer)
  return()
endif()
add_executable(tv_import_timer EXCLUDE_FROM_ALL "${CMAKE_CURRENT_LIST_DIR}/import_timer.cpp")
if(WIN32)
  target_include_directories(tv_import_timer PRIVATE "${PROJECT_SOURCE_DIR}/include")
  target_link_directories(tv_import_timer PRIVATE "${PROJECT_BINARY_DIR}")
  target_link_libraries(tv_import_timer PRIVATE TellvarSDK)
  # Stays in bin/, beside the DLLs it loads under Wine.
  add_dependencies(tv_import_timer tellvarsdk tellvar)
else()
  target_link_libraries(tv_import_timer PRIVATE tellvarsdk)
  add_dependencies(tv_import_timer tellvar)
  set_target_properties(tv_import_timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endif()

if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT TARGET tellvar_sim_core OR TARGET tv_bench)
  return()
endif()
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "bench: Google Benchmark not found (Debian libbenchmark-dev); benchmarks not built")
  return()
endif()

add_executable(tv_bench_gen "${CMAKE_CURRENT_LIST_DIR}/gen.cpp")
target_link_libraries(tv_bench_gen PRIVATE tellvar_sim_core)

add_executable(tv_bench "${CMAKE_CURRENT_LIST_DIR}/bench.cpp")
target_link_libraries(tv_bench PRIVATE tvsdk_core benchmark::benchmark)

add_executable(tv_bench_memory "${CMAKE_CURRENT_LIST_DIR}/memory.cpp")
target_link_libraries(tv_bench_memory PRIVATE tvsdk_core)

set_target_properties(tv_bench_gen tv_bench tv_bench_memory PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
