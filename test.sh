#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")"
inicio=$SECONDS
antes=
tiempo() {
  echo "== ./test.sh: $((SECONDS - inicio)) s en total${antes:+, $((SECONDS - antes)) s de pruebas}"
}
trap tiempo EXIT
./scripts/deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
antes=$SECONDS
ctest --output-on-failure -j"$(nproc)" "$@"
