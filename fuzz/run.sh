#!/usr/bin/env bash
# Builds a libFuzzer target with clang in build-fuzz and runs it for a number of seconds.
#   fuzz/run.sh [target] [seconds]        e.g.  fuzz/run.sh fuzz_unzip 120
# New inputs go to build-fuzz/fuzz/corpus-<target>; crashes to build-fuzz/fuzz/crashes/.
# A crash found becomes a fixture: copy it to tests/fixtures/zip-damaged/ as a .zip.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-fuzz_unzip}
TIEMPO=${2:-60}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
# The whole program is instrumented, not just the target's own file.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMEXA_FUZZ=ON -DTRAMEXA_WERROR=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j"${FUZZ_JOBS:-4}" --target "$TARGET"
CORPUS=$BUILD_DIR/fuzz/corpus-$TARGET
mkdir -p "$CORPUS" "$BUILD_DIR/fuzz/crashes"
SEMILLAS=()
for d in tests/fixtures/zip-old-methods tests/fixtures/zip-damaged; do
  [ -d "$d" ] && SEMILLAS+=("$d")
done
export QT_QPA_PLATFORM=offscreen
exec "$BUILD_DIR/fuzz/$TARGET" -max_total_time="$TIEMPO" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$BUILD_DIR/fuzz/crashes/" "$CORPUS" "${SEMILLAS[@]}"
