#!/usr/bin/env bash
# Builds and runs every benchmark (or those named: ./bench/run.sh bench_zip ...).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -gt 0 ]; then list=("$@"); else list=($(cd "$BUILD_DIR/bench" && ls bench_* 2>/dev/null)); fi
for b in "${list[@]}"; do
  echo "== $b"
  "$BUILD_DIR/bench/$b"
done
