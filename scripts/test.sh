#!/usr/bin/env bash
# Builds everything and runs every test: the native and host tests (CTest), the pages' unit
# tests and the tests that drive the real application (node --test).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" scripts/build.sh

status=0
ctest --test-dir build --output-on-failure -j2 --timeout 300 || status=1

mapfile -t node_tests < <(find frontend/tests tests/e2e -name '*.test.mjs' 2>/dev/null | sort)
if [ ${#node_tests[@]} -gt 0 ]; then
  [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
  node --test --test-concurrency=1 "${node_tests[@]}" || status=1
fi
exit $status
