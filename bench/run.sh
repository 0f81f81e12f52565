#!/usr/bin/env bash
# Builds and runs every benchmark (or those named: ./bench/run.sh bench_zip ...).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -gt 0 ]; then
  list=("$@")
else
  # The programs only: the folder also holds the build's own (bench_*_autogen).
  mapfile -t list < <(find "$BUILD_DIR/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x -printf '%f\n' | sort)
fi
for b in "${list[@]}"; do
  echo "== $b"
  "$BUILD_DIR/bench/$b"
done
