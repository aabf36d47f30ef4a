# Project-wide settings: language level, compiler launcher, warnings, sanitizers.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

find_program(QV_CCACHE ccache)
if(QV_CCACHE)
  # Without this sloppiness ccache compiles every source that uses a precompiled header
  # (all tests, the Qt libraries) afresh instead of caching it.
  set(QV_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      "${QV_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
endif()

# The LLVM linker, where installed, links the many test programs several times quicker.
find_program(QV_LLD ld.lld)
if(QV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Optimisation of the test code itself in the optimised build (the code under test keeps
# the build type's); see qv_test_code_defaults. None by default: the test programs then
# compile in about a third less time, and the tests spend their time in the libraries, which
# keep theirs.
set(QV_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation of test code in the Release build")

# Warnings apply to our own targets only (qv_target_defaults), never to imported code.
set(QV_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)
if(QV_WERROR)
  list(APPEND QV_WARNING_FLAGS -Werror)
endif()

if(QV_SANITIZE)
  set(QV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${QV_SANITIZER_FLAGS})
  add_link_options(${QV_SANITIZER_FLAGS})
  # What every test of the sanitizer build runs with (qv_add_test puts it into the tests'
  # environment, so a test run by ctest by hand sees the same): leaks are reported, and the
  # first report of either sanitizer ends the test with its stack.
  set(QV_SANITIZER_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1")
endif()

# The per-user data folder and the shipped-files folder are resolved at run time;
# shipped files sit beside the executable in files/.
set(QV_FILES_DIR "${CMAKE_BINARY_DIR}/bin/files")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

if(QV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

if(QV_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Test)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endif()
