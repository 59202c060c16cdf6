#!/usr/bin/env bash
# Builds the application and makes its Debian package: build/zorevo-ri_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build && cpack -G DEB
