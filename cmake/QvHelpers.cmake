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

# Sets out to ON when a line of one of the sources (with WITH_HEADERS, or of the header
# beside one) matches regex.
function(_qv_sources_match out regex)
  cmake_parse_arguments(ARG "WITH_HEADERS" "" "SOURCES" ${ARGN})
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    set(files "${src}")
    if(ARG_WITH_HEADERS)
      get_filename_component(dir "${src}" DIRECTORY)
      get_filename_component(stem "${src}" NAME_WE)
      list(APPEND files "${dir}/${stem}.h")
    endif()
    foreach(file IN LISTS files)
      if(EXISTS "${file}")
        file(STRINGS "${file}" hits REGEX "${regex}" LIMIT_COUNT 1)
        if(hits)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Moc runs only for targets whose sources (or the headers beside them) declare Qt objects:
# a moc step for every plain library and test costs minutes of build time and gives nothing.
function(qv_automoc_if_needed target)
  if(NOT CMAKE_AUTOMOC)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  _qv_sources_match(needed "Q_OBJECT|Q_GADGET|Q_NAMESPACE" WITH_HEADERS SOURCES ${sources})
  if(NOT needed)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# The sources of a library or test program are compiled QV_UNITY_BATCH at a time in one unity
# file: the headers, inline code and templates they share (the test framework's above all) are
# then compiled once per batch instead of once per file. The sources of one target therefore
# share their file-local names. A source with options of its own is compiled alone.
function(qv_unity_build target)
  if(NOT QV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
  # GCC takes a type in an unnamed namespace as coming from a header once its file is included
  # into the unity file, and warns that the classes using it (a test fixture's tests) do not.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
  qv_unity_build(${name})
  qv_automoc_if_needed(${name})
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${name})
endfunction()

# Sets out to ON when target links a Qt library, directly or through the libraries it links.
function(_qv_links_qt target out)
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR t MATCHES "[$]<")
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${t})
      get_target_property(imported ${t} IMPORTED)
      get_target_property(type ${t} TYPE)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${t} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Called once after every folder is declared: the libraries that link Qt share one
# precompiled header of the widget headers (cmake/qt_widgets_pch.h), compiled once.
function(qv_share_qt_pch)
  if(NOT QV_BUILD_GUI)
    return()
  endif()
  add_library(qv_qt_pch OBJECT "${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp")
  target_link_libraries(qv_qt_pch PRIVATE Qt6::Widgets)
  qv_target_defaults(qv_qt_pch)
  set_target_properties(qv_qt_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(qv_qt_pch PRIVATE "${PROJECT_SOURCE_DIR}/cmake/qt_widgets_pch.h")
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  foreach(library IN LISTS libraries)
    _qv_links_qt(${library} qt)
    if(qt)
      target_precompile_headers(${library} REUSE_FROM qv_qt_pch)
    endif()
  endforeach()
endfunction()

# The folder of the calling CMakeLists below tests/, first component only.
function(_qv_test_folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" first "${rel}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

# Compile options of all test code. The libraries under test keep their optimisation; the
# test code itself is compiled without it (QV_TEST_OPTIMIZE in the optimised build, line
# tables only in the sanitizer build), which makes the builds much quicker while stack traces
# still name files and lines.
# Every test is compiled position-independent like the Qt tests, so that all of them can
# share one precompiled header of the same options (see tests/support).
function(qv_test_code_defaults target)
  qv_target_defaults(${target})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE -fPIC)
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -g1)
  else()
    # With QV_TEST_OPTIMIZE at -O1, GCC 12 reports bounds, overflow, over-read and overlap
    # errors inside std::string copies that cannot happen; the sanitizer build checks the
    # test code's bounds when it runs.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${QV_TEST_OPTIMIZE}>
      $<$<CONFIG:Release>:-Wno-array-bounds> $<$<CONFIG:Release>:-Wno-stringop-overflow>
      $<$<CONFIG:Release>:-Wno-stringop-overread> $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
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
  # Libraries may add checks of their own to every test program that links them.
  set_target_properties(${name} PROPERTIES QV_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} qv_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QV_TEST_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tests/tools")
  qv_test_code_defaults(${name})
  qv_unity_build(${name})
  qv_automoc_if_needed(${name})
  _qv_sources_match(has_qt "^#include <Q" SOURCES ${ARG_SOURCES})
  if(has_qt AND TARGET qv_test_pch_qt)
    target_precompile_headers(${name} REUSE_FROM qv_test_pch_qt)
  else()
    target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  endif()
  # BLAS starts a thread per core in every process that loads it, the peers' NumPy too; the
  # tests run many processes side by side, so each keeps to one BLAS thread.
  set(environment "OPENBLAS_NUM_THREADS=1")
  if(ARG_QT)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND environment ${QV_SANITIZER_TEST_ENVIRONMENT})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # Discovery passes properties one word at a time, which would split a list of labels or
  # variables, so those are set by a script that CTest runs after the discovered tests are
  # known.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"${environment}\")\n"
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

# Fuzzing (-DQV_FUZZ=ON, clang only):
#   qv_add_fuzz_library(NAME SOURCES ... [LINK ...])  the sources again, instrumented for
#     coverage-guided fuzzing and the sanitizers, as a static library
#   qv_add_fuzz_target(NAME SOURCES ... [LINK ...])   a libFuzzer program
function(qv_add_fuzz_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

function(qv_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  qv_target_defaults(${name})
endfunction()

# The fuzz targets are built by clang only (-DQV_FUZZ=ON), which refuses some of what GCC
# accepts in the multiversioned (CPU-dispatched) code: target_clones on a function template,
# for one. So that an ordinary GCC build keeps that code fit for clang, every library source
# that dispatches by CPU (target_clones, a target attribute, QV_CPU_CLONES or the streaming
# stores) is also checked by clang's front end (-fsyntax-only, no code generated) when a
# clang++ is installed. Part of the default build; skipped in clang and sanitizer builds.
function(qv_add_fuzz_compile_check)
  if(QV_FUZZ OR QV_SANITIZE OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  find_program(QV_CLANGXX NAMES clang++ clang++-14)
  if(NOT QV_CLANGXX)
    message(STATUS "no clang++: the clang check of the CPU-dispatched sources is skipped")
    return()
  endif()
  set(folders core arrayops lang fileio tessmar veskar dorvex views/model mrelib)
  set(candidates)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND candidates ${found})
  endforeach()
  set(stamps)
  foreach(src IN LISTS candidates)
    file(STRINGS "${src}" marks REGEX "target_clones|__attribute__\\(\\(target\\(|QV_CPU_CLONES|core/stream_store\\.h")
    if(NOT marks)
      continue()
    endif()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    set(stamp "${PROJECT_BINARY_DIR}/clang-check/${rel}.ok")
    get_filename_component(stamp_dir "${stamp}" DIRECTORY)
    add_custom_command(OUTPUT "${stamp}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${stamp_dir}"
      COMMAND "${QV_CLANGXX}" -std=c++20 -fsyntax-only -w "-I${PROJECT_SOURCE_DIR}"
        "-I${PROJECT_BINARY_DIR}" -MD -MF "${stamp}.d" -MT "${stamp}" "${src}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
      DEPENDS "${src}"
      DEPFILE "${stamp}.d"
      COMMENT "clang check ${rel}"
      VERBATIM)
    list(APPEND stamps "${stamp}")
  endforeach()
  add_custom_target(qv_fuzz_compile_check ALL DEPENDS ${stamps})
endfunction()
