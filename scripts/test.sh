#!/usr/bin/env bash
# Builds everything and runs every test: the native and host tests (CTest), the pages' unit
# tests, the tests that drive the real application (node --test) and a short run of each fuzz
# target. Ends with one line that adds them up.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" scripts/build.sh

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0

# Every C++ file keeps the repository's .clang-format style.
if ! git ls-files '*.cpp' '*.h' '*.mm' | xargs clang-format --dry-run --Werror 2>"$logs/format.log"; then
  echo "format: these files differ from .clang-format (run clang-format -i on them):"
  grep -o '^[^:]*\.\(cpp\|h\|mm\):' "$logs/format.log" | sort -u
  status=1
fi

# pipefail: a pipeline fails when its test runner does.
ctest --test-dir build --output-on-failure -j2 --timeout 600 2>&1 | tee "$logs/ctest.log" ||
  status=1

mapfile -t node_tests < <(find frontend/tests tests/e2e -name '*.test.mjs' 2>/dev/null | sort)
if [ ${#node_tests[@]} -gt 0 ]; then
  [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
  node --test --test-reporter=tap --test-concurrency=1 "${node_tests[@]}" 2>&1 |
    tee "$logs/node.log" || status=1
fi

# The fuzz targets, built with clang apart from the main build, each for a short run (see
# fuzz/README.md for long ones). A crash fails the run and leaves its input in build-fuzz/.
fuzz_seconds="${ZR_FUZZ_SECONDS:-30}"
fuzz_passed=0
fuzz_failed=0
if [ "$fuzz_seconds" -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j2 >/dev/null
  for target in host_line line_scan deep_link sse tool_args env_file; do
    scratch="$logs/fuzz-$target"
    mkdir -p "$scratch"
    if (cd build-fuzz && "./fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=10 -close_fd_mask=2 \
          "$scratch" "../fuzz/corpus/$target") >"$logs/fuzz-$target.log" 2>&1; then
      echo "fuzz $target: ok, $(grep -o 'Done [0-9]* runs' "$logs/fuzz-$target.log" | tail -1)"
      fuzz_passed=$((fuzz_passed + 1))
    else
      echo "fuzz $target: FAILED"
      tail -40 "$logs/fuzz-$target.log"
      fuzz_failed=$((fuzz_failed + 1))
      status=1
    fi
  done
fi

ctest_total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$logs/ctest.log" | tail -1)
ctest_failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$logs/ctest.log" | tail -1)
node_passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$logs/node.log" 2>/dev/null | tail -1)
node_failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$logs/node.log" 2>/dev/null | tail -1)
passed=$(( ${ctest_total:-0} - ${ctest_failed:-0} + ${node_passed:-0} + fuzz_passed ))
failed=$(( ${ctest_failed:-0} + ${node_failed:-0} + fuzz_failed ))
echo "total: $passed passed, $failed failed"
exit $status
