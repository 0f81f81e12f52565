#!/usr/bin/env bash
# Configures and builds the project in ./build (or $BUILD_DIR): every target, or only those given
# (scripts/build.sh tramexa tramexa_demo).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${LAUNCHER[@]}" >/dev/null
TARGETS=()
[ $# -eq 0 ] || TARGETS=(--target "$@")
cmake --build "$BUILD_DIR" -j"$(nproc)" "${TARGETS[@]}"
