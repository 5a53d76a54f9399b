#!/usr/bin/env bash
# Runs every libFuzzer target in build dir $1 for $2 seconds each, starting
# from the seed corpus in tests/fuzz/corpus/{target}. The targets run at the
# same time, at most FUZZ_PARALLEL at once (default 16), so the whole run
# takes about $2 seconds however many targets there are; each one still
# gets its full time. Every target that fails is reported with its log tail.
set -euo pipefail
build=$1
seconds=$2
parallel=${FUZZ_PARALLEL:-16}
here=$(cd "$(dirname "$0")" && pwd)

fuzz_one() {
  local fuzzer=$1 name
  name=$(basename "$fuzzer")
  local seeds="$here/corpus/$name" work="$build/corpus-$name"
  mkdir -p "$work"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  local status=0
  # The outer limit only catches a target that ignores its own.
  timeout $((seconds * 2 + 60)) "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$build/$name-" "$work" >"$build/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/$name.status"
}

targets=()
for fuzzer in "$build"/fuzz_*; do
  [ -x "$fuzzer" ] && [ -f "$fuzzer" ] && targets+=("$fuzzer")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz_* targets in $build"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, up to $parallel at once"
start=$(date +%s)
for fuzzer in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  rm -f "$build/$(basename "$fuzzer").status"
  fuzz_one "$fuzzer" &
done
wait

status=0
for fuzzer in "${targets[@]}"; do
  name=$(basename "$fuzzer")
  code=$(cat "$build/$name.status" 2>/dev/null || echo "no status")
  if [ "$code" = 0 ]; then
    echo "fuzz: $name passed"
  else
    echo "fuzz: $name FAILED (exit $code)"
    tail -40 "$build/$name.log"
    status=1
  fi
done
echo "fuzz: done in $(( $(date +%s) - start )) s"
exit $status
