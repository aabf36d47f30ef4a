# Helpers that every folder uses to declare its targets.
#
#   qv_add_library(NAME [SHARED] SOURCES ... [PUBLIC_LINK ...] [PRIVATE_LINK ...] [QT])
#   qv_add_test(NAME SOURCES ... [LINK ...] [LABELS ...] [QT] [ORACLE])
#   qv_add_benchmark(AREA SOURCES ... [LINK ...])
#
# A test's first label is its folder under tests/ (core, mrelib, ...); ORACLE adds the
# label "oracle" for tests that call a peer from Debian's packages; QT runs the test on
# Qt's offscreen platform.

function(qv_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${QV_WARNING_FLAGS}>
    $<$<COMPILE_LANGUAGE:C>:${QV_WARNING_FLAGS}>)
endfunction()

function(qv_add_library name)
  cmake_parse_arguments(ARG "SHARED;QT" "" "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  qv_target_defaults(${name})
endfunction()

# The folder of the calling CMakeLists below tests/, first component only.
function(_qv_test_folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" first "${rel}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

function(qv_add_test name)
  cmake_parse_arguments(ARG "QT;ORACLE" "TIMEOUT" "SOURCES;LINK;LABELS" ${ARGN})
  _qv_test_folder(folder)
  set(labels ${folder} ${ARG_LABELS})
  if(ARG_ORACLE)
    list(APPEND labels oracle)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} qv_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QV_TEST_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tests/tools")
  qv_target_defaults(${name})
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_QT)
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES ${properties})
  # Discovery passes properties one word at a time, which would split a list of labels, so
  # the labels are set by a script that CTest runs after the discovered tests are known.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()

function(qv_add_benchmark area)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${area} ${ARG_SOURCES})
  target_link_libraries(bench_${area} PRIVATE ${ARG_LINK} benchmark::benchmark_main)
  qv_target_defaults(bench_${area})
endfunction()
