#!/usr/bin/env bash
# Builds every fuzz target in one folder (one sanitizer build of the libraries they share) and
# runs each on its seeds, one per processor at a time, so that they keep building and their seeds
# stay valid.
# Exit 77 (skipped) without clang.
#   fuzz/ci.sh BUILD_FOLDER [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "clang no está instalado: se omiten los objetivos de fuzzing"
  exit 77
fi
BUILD_DIR=${1:?carpeta de compilación}
TIEMPO=${2:-5}
inicio=$(date +%s)
if ! fuzz/compilar.sh "$BUILD_DIR" fuzz_todos >"$BUILD_DIR.compilacion.log" 2>&1; then
  tail -60 "$BUILD_DIR.compilacion.log"
  exit 1
fi
compilado=$(date +%s)
echo "== compilación: $((compilado - inicio)) s"
objetivos=()
for f in fuzz/fuzz_*.cpp; do objetivos+=("$(basename "$f" .cpp)"); done
# -runs=0: the seeds only, no mutation, so a run in CI is the same every time.
# Without the function coverage, which would cost a symbolised listing of the whole program.
# Each target has its own data folder and scratch folder, so they run side by side.
for t in "${objetivos[@]}"; do
  (FUZZ_COMPILAR=0 FUZZ_COBERTURA=0 FUZZ_BUILD_DIR="$BUILD_DIR" fuzz/run.sh "$t" "$TIEMPO" -runs=0 \
    >"$BUILD_DIR.$t.log" 2>&1
  echo $? >"$BUILD_DIR.$t.estado") &
  while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_PARALELOS:-$(nproc)}" ]; do wait -n; done
done
wait
fallos=0
for t in "${objetivos[@]}"; do
  echo "== $t"
  if [ "$(cat "$BUILD_DIR.$t.estado" 2>/dev/null)" != 0 ]; then
    tail -40 "$BUILD_DIR.$t.log"
    fallos=$((fallos + 1))
  else
    grep -E "^#[0-9]+.*(DONE|cov:)" "$BUILD_DIR.$t.log" | tail -1
    grep -E "^== |informes" "$BUILD_DIR.$t.log"
  fi
done
echo "== semillas: $(($(date +%s) - compilado)) s"
exit $((fallos > 0))
