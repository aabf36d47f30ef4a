#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the optimised
# build with all folders, then the address- and undefined-behaviour-sanitizer build of all
# folders again, the Qt ones and their tests included (offscreen, leaks checked; the
# sanitizers' options are in the tests' CTest environment, see cmake/QvSetup.cmake). Each
# step ends with a line "test.sh: STEP took N s".
#
# The optimised build is the one scripts/run.sh makes (build/, the same cache options), so
# after the run command only what the program does not need is compiled here. Jobs:
# CMAKE_BUILD_PARALLEL_LEVEL, else the number of cores; the tests run as many at a time
# (CTEST_PARALLEL_LEVEL when set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$jobs}
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

# A failing step still says how long it took (scripts/ci-time.sh sums the lines up), then ends
# the script with its status. The command runs where errexit does not hold, so a step of
# several commands chains them with &&.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "test.sh: $name took $((SECONDS - start)) s"
  return "$status"
}

# Keep in step with scripts/run.sh. The benchmark programs are built here too (not run: bench/run
# does that), so that none of them stops building unseen.
release_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON -DQV_BUILD_BENCH=ON >/dev/null &&
    cmake --build build -j "$jobs"
}

# The libraries keep -O1 and line tables (-g1), enough for the sanitizers' reports to name
# functions, files and lines; the tests' own code is built without optimisation.
sanitizer_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DQV_SANITIZE=ON -DQV_BUILD_GUI=ON -DQV_WERROR=ON >/dev/null &&
    cmake --build build-asan -j "$jobs"
}

step "release build" release_build
step "release tests" ctest --test-dir build -j "$test_jobs" --timeout 300
step "sanitizer build" sanitizer_build
step "sanitizer tests" ctest --test-dir build-asan -j "$test_jobs" --timeout 600
