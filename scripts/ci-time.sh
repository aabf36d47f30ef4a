#!/usr/bin/env bash
# Times the README's test command the way a fresh CI machine runs it: a new clone of this
# repository at HEAD, no compiler cache, pinned to two cores. Prints the minutes of each
# step of scripts/test.sh, the total and the number of tests of each CTest run.
#
#   bash scripts/ci-time.sh [CPUS]     CPUS for taskset, default 6,7 (or QV_CI_CPUS)
#
# The clone and its builds go to a temporary folder that is removed at the end unless
# QV_CI_KEEP=1; the full output of the run is kept in $TMPDIR/qv-ci-time.log either way.
set -euo pipefail

cpus=${1:-${QV_CI_CPUS:-6,7}}
source_repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source_repo" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-ci-time.XXXXXX")
log="${TMPDIR:-/tmp}/qv-ci-time.log"
if [ "${QV_CI_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$work"' EXIT
fi

git clone -q --no-checkout "$source_repo" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"

echo "ci-time: commit $(git -C "$work/clone" log -1 --format='%h %s' | cut -c1-70)"
echo "ci-time: CPUs $cpus ($(taskset -c "$cpus" nproc) cores), ccache off, output in $log"
start=$SECONDS
set +e
(cd "$work/clone" && CI=true CCACHE_DISABLE=1 taskset -c "$cpus" bash .ci/run) >"$log" 2>&1
status=$?
set -e
total=$((SECONDS - start))

minutes() { awk -v s="$1" 'BEGIN { printf "%5.1f min", s / 60 }'; }
counts=$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$' || true)
n=0
while IFS='|' read -r name seconds; do
  line="$(printf '%-16s %s' "$name" "$(minutes "$seconds")")"
  case $name in
    *tests)
      n=$((n + 1))
      line="$line   $(echo "$counts" | sed -n "${n}p") tests";;
  esac
  echo "$line"
done < <(sed -n 's/^test\.sh: \(.*\) took \([0-9]*\) s$/\1|\2/p' "$log")
printf '%-16s %s\n' "total" "$(minutes "$total")"
if [ "$status" -ne 0 ]; then
  echo "ci-time: the test command failed (exit $status); see $log"
  tail -n 20 "$log"
fi
exit "$status"
