#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/tramexa" ]; then
  exec "$BUILD_DIR/tramexa" "$@"
fi
echo "Compilado. El programa principal aún no existe; se puede ejecutar:"
echo "  ./test.sh            todas las pruebas"
echo "  ./bench/run.sh       las pruebas de rendimiento"
