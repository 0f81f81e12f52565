#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
set -euo pipefail
PKGS=(
  cmake g++ ninja-build pkg-config clang libclang-rt-14-dev
  firebird3.0-server firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  qt6-base-dev qt6-translations-l10n xvfb xauth imagemagick fonts-dejavu-core
  libcurl4-openssl-dev vsftpd python3-aiosmtpd dovecot-pop3d
  zlib1g-dev libpugixml-dev libssl-dev libgmime-3.0-dev libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip python3 xdg-utils openssl ccache clang-format poppler-utils
  tigervnc-standalone-server tigervnc-tools openbox faketime libfaketime
)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
