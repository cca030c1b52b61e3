# Tests of `tellvar report --format html`, included by this directory's
# CMakeLists.txt: the reducer and ticks as units, the file's structure checked
# against the SDK's own data (through the JSON format), and headless Chromium
# opening the report.
add_executable(tv_test_html_reducer html_reducer_test.cpp "${PROJECT_SOURCE_DIR}/tools/tellvar/svg_chart.cpp")
target_include_directories(tv_test_html_reducer PRIVATE "${PROJECT_SOURCE_DIR}/tools/tellvar"
                                                        "${PROJECT_SOURCE_DIR}/include")
if(WIN32)
  target_link_libraries(tv_test_html_reducer PRIVATE tv_test_main tvsdk_flags)
else()
  target_link_libraries(tv_test_html_reducer PRIVATE GTest::gtest_main tvsdk_flags)
endif()
gtest_discover_tests(tv_test_html_reducer
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120
  PROPERTIES ${tv_tool_test_properties} TIMEOUT 120)

# The Python tests use only Debian's python3 and its pytest, and Chromium.
if(NOT WIN32)
  set(tv_html_python /usr/bin/python3)
  set(tv_html_env
    "TZ=UTC"
    "TV_TOOL=$<TARGET_FILE:tellvar_tool>"
    "TV_SAMPLE_LOG=${PROJECT_SOURCE_DIR}/samples/demo-log.txt"
    "TV_HTML_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/html"
    "PYTHONDONTWRITEBYTECODE=1")
  add_test(NAME Tool.HtmlStructure
    COMMAND ${tv_html_python} -m pytest -q -p no:cacheprovider
            "${CMAKE_CURRENT_SOURCE_DIR}/html_structure_test.py")
  set_tests_properties(Tool.HtmlStructure PROPERTIES ENVIRONMENT "${tv_html_env}" TIMEOUT 300)

  # Headless Chromium: the sample, and a log of about 200 MB generated here
  # and removed after (some 25 s on two cores).
  add_test(NAME Browser.HtmlReport
    COMMAND ${tv_html_python} -m pytest -q -p no:cacheprovider
            "${PROJECT_SOURCE_DIR}/tests/browser/browser_test.py")
  set_tests_properties(Browser.HtmlReport PROPERTIES
    ENVIRONMENT "${tv_html_env};TV_BROWSER_SCRATCH=${CMAKE_BINARY_DIR}/tests/browser/scratch"
    TIMEOUT 600
    PROCESSORS 2)
endif()
