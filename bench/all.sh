#!/bin/sh
# Every benchmark that measures a figure beside its baseline in the same run, gathered into one
# table: builds the application with the benchmarks, runs each in turn and keeps their rows.
#   bench/all.sh
set -eu
cd "$(dirname "$0")/.."
export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX:-1}"
cmake -S . -B build -DZR_BUILD_BENCH=ON >/dev/null
cmake --build build -j2 >/dev/null
rows=$(mktemp)
out=$(mktemp)
trap 'rm -f "$rows" "$out"' EXIT
for bench in startup relay terminal_page chat-long; do
  echo "running bench/$bench.bench.mjs" >&2
  node "bench/$bench.bench.mjs" >"$out"
  cat "$out" >&2
  grep '^| ' "$out" | grep -v '^| Figure \|^|---' >>"$rows" || true
done
echo "running build/bin/zr_bench_conversation" >&2
build/bin/zr_bench_conversation >"$out"
cat "$out" >&2
grep '^| ' "$out" >>"$rows" || true
echo '| Figure | Result | Baseline | Ratio | Goal | Met |'
echo '|---|---|---|---|---|---|'
cat "$rows"
