#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# Demo installation (head office and store 0001) in $BUILD_DIR/demo, used as the program
# folder unless one is chosen (TRAMEXA_HOME) or the build folder has its own Envio_TPV.ini.
# tramexa_demo leaves what already exists as it is.
if [ -z "${TRAMEXA_HOME:-}" ] && [ ! -e "$BUILD_DIR/Envio_TPV.ini" ] && [ -x "$BUILD_DIR/tramexa_demo" ]; then
  DEMO_DIR="$(cd "$BUILD_DIR" && pwd)/demo"
  "$BUILD_DIR/tramexa_demo" "$DEMO_DIR" --ini >/dev/null ||
    echo "No se pudo preparar la instalación de demostración en $DEMO_DIR" >&2
  export TRAMEXA_HOME="$DEMO_DIR/central"
  echo "Instalación de demostración: $TRAMEXA_HOME (tienda: $DEMO_DIR/tienda0001)"
fi
if [ -x "$BUILD_DIR/tramexa" ]; then
  exec "$BUILD_DIR/tramexa" "$@"
fi
echo "Compilado. La ventana principal del programa aún no existe; se puede ejecutar:"
echo "  ./test.sh                               todas las pruebas"
echo "  ./bench/run.sh                          las pruebas de rendimiento"
echo "  $BUILD_DIR/tramexa_demo <carpeta> --ini   crear las bases de datos de una central y una tienda"
