#!/usr/bin/env bash
# Builds a libFuzzer target with clang in a folder of its own and runs it.
#   fuzz/run.sh TARGET [SECONDS] [libFuzzer options...]
#   e.g.  fuzz/run.sh fuzz_datapacket 600 -jobs=4 -workers=4
# Folder: build-fuzz-TARGET (FUZZ_BUILD_DIR overrides it), so two targets can run at once.
# New inputs go to <folder>/fuzz/corpus; crashes to <folder>/fuzz/crashes/. Seeds: fuzz/seeds/TARGET,
# the ZIP fixtures for fuzz_unzip, and what the table-file targets write with our own writer
# into <folder>/fuzz/seeds. The dictionary fuzz/dict/TARGET.dict is used unless -dict= is given.
# Undefined behaviour aborts like any other fault, so it leaves a crash file.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$PWD
TARGET=${1:-fuzz_unzip}
shift || true
TIEMPO=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  TIEMPO=$1
  shift
fi
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz-$TARGET}
[[ $BUILD_DIR = /* ]] || BUILD_DIR=$RAIZ/$BUILD_DIR
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
# The whole program is instrumented, not just the target's own file.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMEXA_FUZZ=ON -DTRAMEXA_WERROR=OFF -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
cmake --build "$BUILD_DIR" -j"${FUZZ_JOBS:-4}" --target "$TARGET"
CORPUS=$BUILD_DIR/fuzz/corpus
GENERADAS=$BUILD_DIR/fuzz/seeds
mkdir -p "$CORPUS" "$GENERADAS" "$BUILD_DIR/fuzz/crashes"
SEMILLAS=("$GENERADAS")
[ -d "fuzz/seeds/$TARGET" ] && SEMILLAS+=("$RAIZ/fuzz/seeds/$TARGET")
if [ "$TARGET" = fuzz_unzip ]; then
  for d in tests/fixtures/zip-old-methods tests/fixtures/zip-damaged; do
    [ -d "$d" ] && SEMILLAS+=("$RAIZ/$d")
  done
fi
OPCIONES=(-max_total_time="$TIEMPO" -max_len=65536 -timeout=20 -rss_limit_mb=4096
  -artifact_prefix="$BUILD_DIR/fuzz/crashes/")
if [ -f "fuzz/dict/$TARGET.dict" ] && [[ " $* " != *" -dict="* ]]; then
  OPCIONES+=(-dict="$RAIZ/fuzz/dict/$TARGET.dict")
fi
export QT_QPA_PLATFORM=offscreen
export TRAMEXA_FUZZ_SEMILLAS=$GENERADAS
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Run from the build folder: -jobs writes its fuzz-N.log files into the working folder.
cd "$BUILD_DIR/fuzz"
# Options given on the command line come last and win.
exec "$BUILD_DIR/fuzz/$TARGET" "${OPCIONES[@]}" "$@" "$CORPUS" "${SEMILLAS[@]}"
