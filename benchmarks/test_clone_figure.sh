#!/usr/bin/env bash
# The ./test figure: a fresh clone of this repository's last commit, from
# nothing to every test run, with the split ./test prints (configure, build,
# tests). Installing packages is timed apart and is not part of the figure.
# Run by ./bench; KICKABOUT_JOBS is passed on to ./test.
set -euo pipefail
src=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
dir=$(mktemp -d /tmp/kickabout-test-clone-XXXXXX)
trap 'rm -rf "$dir"' EXIT
git clone -q "$src" "$dir/clone"
cd "$dir/clone"
now() { date +%s.%N; }
t0=$(now)
scripts/setup-deps
t1=$(now)
status=0
./test >"$dir/test.log" 2>&1 || status=$?
t2=$(now)
split=$(grep '^test: configure' "$dir/test.log" | tail -1 || true)
passed=$(grep -E '^[0-9]+% tests passed' "$dir/test.log" | tail -1 || true)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v sp="$split" -v passed="$passed" -v status="$status" \
    -v jobs="${KICKABOUT_JOBS:-$(nproc)}" 'BEGIN {
  line = "%-58s %12.3f %s\n"
  printf line, "./test on a fresh clone: setup-deps (not in the figure)", b - a, "s"
  # "test: configure A s, build B s, tests C s"
  n = split(sp, w, " ")
  if (n >= 10) {
    printf line, "./test on a fresh clone: configure", w[3], "s"
    printf line, "./test on a fresh clone: build", w[6], "s"
    printf line, "./test on a fresh clone: tests", w[9], "s"
  }
  printf "%-58s %12.3f %-4s budget %-12s %s\n", "./test on a fresh clone, " jobs " jobs, wall time", c - b, "s", "< 25",
         (c - b < 25 && status == 0) ? "holds" : "MISSED"
  if (status != 0) printf "./test failed (status %d): %s\n", status, passed
}'
