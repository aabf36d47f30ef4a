#!/bin/bash
# Builds and runs estimator_errors, which prints the rows of the estimator error table of
# the wave-inversion help page (resources/help/wave_lfe.htm); paste them into that table.
#
#   bash tests/tools/make_estimator_table.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
cmake --build "$build" -j 4 --target qv_estimator_errors
"$build/tests/tools/qv_estimator_errors"
