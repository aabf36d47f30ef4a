#!/usr/bin/env bash
# Installs what is missing, builds the workbench and starts it.
#
# The build goes to build/ and is configured exactly as scripts/test.sh configures its
# optimised build (same folder, same cache options), so that the test command afterwards
# reuses every object built here and compiles only the rest. Jobs: CMAKE_BUILD_PARALLEL_LEVEL,
# else the number of cores.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Keep in step with release_build in scripts/test.sh.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON -DQV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs" --target quilvar
exec build/bin/quilvar "$@"
