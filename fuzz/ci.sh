#!/usr/bin/env bash
# Builds every fuzz target in one folder and runs each a few seconds on its seeds, so that
# they keep building and their seeds stay valid. Exit 77 (skipped) without clang.
#   fuzz/ci.sh BUILD_FOLDER [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "clang no está instalado: se omiten los objetivos de fuzzing"
  exit 77
fi
BUILD_DIR=${1:?carpeta de compilación}
TIEMPO=${2:-5}
fallos=0
for f in fuzz/fuzz_*.cpp; do
  t=$(basename "$f" .cpp)
  echo "== $t"
  # -runs=0: the seeds only, no mutation, so a run in CI is the same every time.
  # Without the function coverage, which would cost a symbolised listing of the whole program.
  if ! FUZZ_COBERTURA=0 FUZZ_BUILD_DIR="$BUILD_DIR" fuzz/run.sh "$t" "$TIEMPO" -runs=0 \
      >"$BUILD_DIR.$t.log" 2>&1; then
    tail -40 "$BUILD_DIR.$t.log"
    fallos=$((fallos + 1))
  else
    grep -E "^#[0-9]+.*(DONE|cov:)" "$BUILD_DIR.$t.log" | tail -1
    grep -E "^== |informes" "$BUILD_DIR.$t.log"
  fi
done
exit $((fallos > 0))
