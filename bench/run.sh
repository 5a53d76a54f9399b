#!/usr/bin/env bash
# Runs every benchmark program of the native bench build and prints its lines.
# Usage: bench/run.sh <native bench build> <win64 build>
# The win64 build folder is handed on in ZK_WIN64_BUILD for benchmarks of the
# DLL itself.
set -euo pipefail
bench_dir=${1:?native bench build folder}
export ZK_WIN64_BUILD=${2:-}
status=0
found=0
for program in "$bench_dir"/bench_*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" || { echo "$(basename "$program") failed" >&2; status=1; }
done
if [ "$found" = 0 ]; then
  echo "no benchmark programs in $bench_dir" >&2
  exit 1
fi
exit $status
