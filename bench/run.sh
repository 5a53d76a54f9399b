#!/usr/bin/env bash
# Runs every benchmark program of the native bench build and prints its lines.
# Usage: bench/run.sh <native bench build> <win64 build>
# The win64 build folder is handed on in ZK_WIN64_BUILD for benchmarks of the
# DLL itself. Each program's output is kept in <native bench build>/results:
# {name}.txt, and {name}.json from a program on Google Benchmark (its source
# ends in BENCHMARK_MAIN), which bench/summary.py reads. Fails when a program
# fails; a benchmark that reports an error is told by the summary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench_dir=${1:?native bench build folder}
export ZK_WIN64_BUILD=${2:-}
results="$bench_dir/results"
rm -rf "$results"
mkdir -p "$results"
status=0
found=0
for program in "$bench_dir"/bench_*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  found=1
  name=$(basename "$program")
  echo "== $name"
  args=()
  if grep -q "BENCHMARK_MAIN" "$here/$name.cpp" 2>/dev/null; then
    args=(--benchmark_out="$results/$name.json" --benchmark_out_format=json)
  fi
  "$program" "${args[@]}" 2>&1 | tee "$results/$name.txt" || {
    echo "$name failed" >&2
    echo "failed" >"$results/$name.failed"
    status=1
  }
done
if [ "$found" = 0 ]; then
  echo "no benchmark programs in $bench_dir" >&2
  exit 1
fi
exit $status
