#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# The program and the demo only: the tests are built by ./test.sh.
./scripts/build.sh tramexa tramexa_demo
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
if [ ! -x "$BUILD_DIR/tramexa" ]; then
  echo "No se encuentra $BUILD_DIR/tramexa" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$BUILD_DIR/tramexa" "$@"
fi

# No display: a private X server with a VNC view, reachable from this machine only
# (127.0.0.1), with a random password kept in a file of our own (mode 0600), never on a
# command line.
if ! command -v Xvnc >/dev/null || ! command -v vncpasswd >/dev/null; then
  echo "No hay pantalla (DISPLAY) ni Xvnc (paquetes tigervnc-standalone-server y tigervnc-tools)." >&2
  exit 1
fi
VNC_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tramexa-vnc.XXXXXX")
chmod 700 "$VNC_DIR"
XVNC_PID=""
WM_PID=""
terminar() {
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; fi
  if [ -n "$XVNC_PID" ]; then kill "$XVNC_PID" 2>/dev/null || true; wait "$XVNC_PID" 2>/dev/null || true; fi
  rm -rf "$VNC_DIR"
}
trap terminar EXIT
trap 'exit 130' INT TERM
(umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8 >"$VNC_DIR/clave")
(umask 077 && vncpasswd -f <"$VNC_DIR/clave" >"$VNC_DIR/passwd")
for n in $(seq 20 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  puerto=$((5900 + n))
  Xvnc ":$n" -interface 127.0.0.1 -localhost -rfbport "$puerto" -SecurityTypes VncAuth \
    -rfbauth "$VNC_DIR/passwd" -nolisten tcp -geometry 1280x800 -depth 24 >"$VNC_DIR/xvnc.log" 2>&1 &
  XVNC_PID=$!
  for _ in $(seq 50); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$XVNC_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$XVNC_PID" 2>/dev/null; then
    # A window manager gives the dialogs title bars to move them by, and maximises the main window.
    if command -v openbox >/dev/null; then
      DISPLAY=":$n" openbox >"$VNC_DIR/openbox.log" 2>&1 &
      WM_PID=$!
    fi
    echo "Sin pantalla: el programa se muestra por VNC en 127.0.0.1:$puerto (solo desde esta máquina)."
    echo "  vncviewer -passwd $VNC_DIR/passwd 127.0.0.1::$puerto   (visor: paquete tigervnc-viewer)"
    echo "  (la clave está en $VNC_DIR/clave; desde otra máquina: ssh -L $puerto:127.0.0.1:$puerto ...)"
    DISPLAY=":$n" "$BUILD_DIR/tramexa" "$@"
    exit $?
  fi
  kill "$XVNC_PID" 2>/dev/null || true
  wait "$XVNC_PID" 2>/dev/null || true
  XVNC_PID=""
done
echo "No se pudo arrancar Xvnc (registro: $VNC_DIR/xvnc.log)" >&2
exit 1
