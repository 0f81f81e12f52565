#!/usr/bin/env bash
# Configures a fuzzing folder with clang (every unit under address and undefined-behaviour checks
# and the fuzzer's coverage) and builds the targets given, by default all of them (fuzz_todos).
#   fuzz/compilar.sh FOLDER [TARGET...]
# FUZZ_JOBS: parallel compilations (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:?carpeta de compilación}
shift
[ $# -gt 0 ] || set -- fuzz_todos
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
# Line tables are what the reports and the coverage listing need, at a fraction of full debug
# information's compile and link time.
OPTIMIZACION="-O2 -gline-tables-only -DNDEBUG"
OPCIONES=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" -DTRAMEXA_FUZZ=ON -DTRAMEXA_WERROR=OFF
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPTIMIZACION" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPTIMIZACION")
# A folder configured with these options already needs no new configure: the build re-runs CMake
# itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/opciones-fuzz" 2>/dev/null)" != "${OPCIONES[*]}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" "${OPCIONES[@]}" >/dev/null
  echo "${OPCIONES[*]}" >"$BUILD_DIR/opciones-fuzz"
fi
cmake --build "$BUILD_DIR" -j"${FUZZ_JOBS:-$(nproc)}" --target "$@"
