#!/usr/bin/env bash
# Builds the program and the core tests (platform, engine, roads, jobs: `ctest -L core`) under
# AddressSanitizer and UBSan in ./build-asan (or $BUILD_DIR) and runs them. Any report fails its
# test; ctest options may follow (scripts/sanitize.sh -R RutaMaestros).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAMEXA_SANITIZE=ON "${LAUNCHER[@]}" >/dev/null
# The core tests, and the program that the jobs' test runs.
mapfile -t PRUEBAS < <(ctest --test-dir "$BUILD_DIR" -N -L core | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target tramexa "${PRUEBAS[@]}"
# Leaks are not looked for: the Firebird client keeps its character converters (and its engine
# plugin memory) until the process ends, which LeakSanitizer reports in every database test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest -L core --output-on-failure -j"${JOBS:-$(nproc)}" "$@"
