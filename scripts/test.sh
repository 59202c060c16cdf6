#!/usr/bin/env bash
# Builds everything and runs every test: the native and host tests (CTest), the pages' unit
# tests and the tests that drive the real application (node --test). Ends with one line that
# adds both up.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" scripts/build.sh

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0

# pipefail: a pipeline fails when its test runner does.
ctest --test-dir build --output-on-failure -j2 --timeout 600 2>&1 | tee "$logs/ctest.log" ||
  status=1

mapfile -t node_tests < <(find frontend/tests tests/e2e -name '*.test.mjs' 2>/dev/null | sort)
if [ ${#node_tests[@]} -gt 0 ]; then
  [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
  node --test --test-reporter=tap --test-concurrency=1 "${node_tests[@]}" 2>&1 |
    tee "$logs/node.log" || status=1
fi

ctest_total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$logs/ctest.log" | tail -1)
ctest_failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$logs/ctest.log" | tail -1)
node_passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$logs/node.log" 2>/dev/null | tail -1)
node_failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$logs/node.log" 2>/dev/null | tail -1)
passed=$(( ${ctest_total:-0} - ${ctest_failed:-0} + ${node_passed:-0} ))
failed=$(( ${ctest_failed:-0} + ${node_failed:-0} ))
echo "total: $passed passed, $failed failed"
exit $status
