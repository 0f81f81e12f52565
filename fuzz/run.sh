#!/usr/bin/env bash
# Builds a libFuzzer target with clang (fuzz/compilar.sh) in a folder of its own and runs it.
#   fuzz/run.sh TARGET [SECONDS] [libFuzzer options...]
#   e.g.  fuzz/run.sh fuzz_datapacket 1200 -jobs=2 -workers=2
# Folder: build-fuzz-TARGET (FUZZ_BUILD_DIR overrides it), so two targets can run at once.
# New inputs go to <folder>/fuzz/datos/TARGET/corpus, crashes to .../crashes/, the logs to
# .../registros/. Seeds: fuzz/seeds/TARGET, the ZIP fixtures for fuzz_unzip, and what the targets
# write at start (our own writer's table files, settings with a stored password) into .../seeds.
# The dictionary fuzz/dict/TARGET.dict is used unless -dict= is given.
# The files a target writes for each input go to a folder in memory (/dev/shm), removed at the end.
# Undefined behaviour aborts like any other fault, so it leaves a crash file.
# At the end it prints the inputs run, per second and for the goal's 1200 s, the reports, and which
# functions of the target's parser were reached (FUZZ_COBERTURA=0 leaves that out).
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$PWD
TARGET=${1:-fuzz_unzip}
shift || true
TIEMPO=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  TIEMPO=$1
  shift
fi
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz-$TARGET}
[[ $BUILD_DIR = /* ]] || BUILD_DIR=$RAIZ/$BUILD_DIR
# The whole of what the target links is instrumented, not just the target's own file.
# FUZZ_COMPILAR=0 runs what the folder holds already (fuzz/ci.sh builds every target first).
if [ "${FUZZ_COMPILAR:-1}" != 0 ]; then
  FUZZ_JOBS=${FUZZ_JOBS:-4} fuzz/compilar.sh "$BUILD_DIR" "$TARGET"
fi

# The parser each target is for: "file:function" patterns (Python regular expressions) of the
# functions that must be reached.
declare -A ANALIZADOR=(
  [fuzz_unzip]='services/zip/(UnZip|UnZipFlujo|UnZipImplode|UnZipReduce|UnZipShrink|ZipFormato|ZipNombres)\.cpp:(?!.*(aAnsi|aFechaDos|ansiDe)\()'
  [fuzz_datapacket]='platform/data/DataPacket\.cpp:'
  # What our own writer writes never takes the reader's refusals, nor the writer's file and dataset
  # wrappers; it is read back from memory and through the file reader (in pieces and whole). The
  # implicit destructor of a read field is always copied into its callers.
  [fuzz_tabla_ida_vuelta]='platform/data/DataPacket\.cpp:(?!.*(fail|parseStatusText|writePacketFile|saveDataSetToFile|packetFieldsOf|~ReadField)\()'
  [fuzz_ini]='platform/ini/IniFile\.cpp:'
  [fuzz_mime]='platform/net/MensajeMime\.cpp:'
  [fuzz_pop3]='platform/net/Pop3Cliente\.cpp:.*(analizarListaPop3|numeroDeUidlEn|lineaNumerada|lineasRespuesta)'
  [fuzz_ftplistado]='platform/net/(FtpListado\.cpp:|FtpCliente\.cpp:.*(nombreTemporal|esTemporalAbandonado))'
  [fuzz_respuestas]='platform/net/(CurlComun\.cpp:.*leerLineas|SmtpCliente\.cpp:.*textoRechazoSmtp)'
  [fuzz_ajustes]='services/settings/(ParametrosEnvio|ConfiguracionEMail)\.cpp:.*(Leer|leer|Recargar|Decodificar|decodificar|soloDigitos|PuertoValido|Fichero(Mail|Configuracion)|campoColumna)'
  [fuzz_rejillas]='components/controls/qvDisposicionRejilla\.cpp:'
  [fuzz_plantilla]='platform/report/ReportTemplate\.cpp:'
)
# Inputs in the goal's 1200 s with 2 workers: the ZIP unpack writes files, the rest run in memory.
OBJETIVO=10000000
[ "$TARGET" = fuzz_unzip ] && OBJETIVO=500000

# Each target's own inputs, so that targets sharing a folder never read each other's.
DATOS=$BUILD_DIR/fuzz/datos/$TARGET
CORPUS=$DATOS/corpus
GENERADAS=$DATOS/seeds
CRASHES=$DATOS/crashes
mkdir -p "$CORPUS" "$GENERADAS" "$CRASHES"
SEMILLAS=("$GENERADAS")
[ -d "fuzz/seeds/$TARGET" ] && SEMILLAS+=("$RAIZ/fuzz/seeds/$TARGET")
if [ "$TARGET" = fuzz_unzip ]; then
  for d in tests/fixtures/zip-old-methods tests/fixtures/zip-damaged; do
    [ -d "$d" ] && SEMILLAS+=("$RAIZ/$d")
  done
fi
# Archives, table files and messages run large; settings, templates and protocol lines are small,
# and their readers slow down with the square of a size no real file has.
LARGO=8192
case $TARGET in fuzz_unzip | fuzz_datapacket | fuzz_mime) LARGO=65536 ;; esac
OPCIONES=(-max_total_time="$TIEMPO" -max_len="$LARGO" -timeout=20 -rss_limit_mb=4096
  -artifact_prefix="$CRASHES/" -print_final_stats=1)
[ "${FUZZ_COBERTURA:-1}" = 1 ] && OPCIONES+=(-print_coverage=1)
if [ -f "fuzz/dict/$TARGET.dict" ] && [[ " $* " != *" -dict="* ]]; then
  OPCIONES+=(-dict="$RAIZ/fuzz/dict/$TARGET.dict")
fi

# Scratch files of the target in memory: off the disk the unpack and the settings targets ran two
# to three times faster.
MEMORIA=/dev/shm
[ -d "$MEMORIA" ] && [ -w "$MEMORIA" ] || MEMORIA=$BUILD_DIR/fuzz
TRABAJO=$(mktemp -d "$MEMORIA/tramexa-$TARGET.XXXXXX")
REGISTROS=$DATOS/registros
rm -rf "$REGISTROS"
mkdir -p "$REGISTROS"
trap 'rm -rf "$TRABAJO"' EXIT
export TMPDIR=$TRABAJO
export QT_QPA_PLATFORM=offscreen
export TRAMEXA_FUZZ_SEMILLAS=$GENERADAS
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
antes=$(find "$CRASHES" -type f | wc -l)
inicio=$(date +%s.%N)
# Run from the logs folder: -jobs writes its fuzz-N.log files into the working folder.
set +e
(cd "$REGISTROS" && "$BUILD_DIR/fuzz/$TARGET" "${OPCIONES[@]}" "$@" "$CORPUS" "${SEMILLAS[@]}") \
  2>&1 | tee "$REGISTROS/principal.log" | grep -v -E '^ *(UN)?COVERED_(FUNC|PC)'
estado=${PIPESTATUS[0]}
set -e
fin=$(date +%s.%N)

# Options given on the command line came last and won; the summary reads what the runs printed.
informes=$(($(find "$CRASHES" -type f | wc -l) - antes))
python3 - "$TARGET" "$TIEMPO" "$OBJETIVO" "$inicio" "$fin" "$informes" "${ANALIZADOR[$TARGET]:-}" \
  "$REGISTROS" <<'EOF'
import glob, re, sys
target, tiempo, objetivo, inicio, fin, informes, patron, registros = sys.argv[1:]
tiempo, objetivo, informes = int(tiempo), int(objetivo), int(informes)
segundos = max(float(fin) - float(inicio), 0.001)
logs = sorted(glob.glob(registros + "/fuzz-*.log")) or [registros + "/principal.log"]
entradas, cubiertas, todas = 0, set(), {}
linea_func = re.compile(r"^(UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) (.*)$")
for log in logs:
    for l in open(log, errors="replace"):
        m = re.match(r"^stat::number_of_executed_units:\s+(\d+)", l)
        if m:
            entradas += int(m.group(1))
        m = linea_func.match(l.rstrip("\n"))
        if m:
            nombre = m.group(4)
            funcion, sitio = (nombre.rsplit(" ", 1) + [""])[:2]
            # Static initialisers run before the counting starts.
            if patron and re.search(patron, sitio + ":" + funcion) and not nombre.startswith("_GLOBAL__sub_I_"):
                todas[nombre] = True
                if not m.group(1) and int(m.group(2)) > 0:
                    cubiertas.add(nombre)
por_segundo = entradas / segundos
print(f"== {target}: {entradas} entradas en {segundos:.0f} s ({por_segundo:.0f} por segundo, "
      f"{len(logs)} proceso(s))")
print(f"   previstas en 1200 s al mismo ritmo: {por_segundo * 1200:.0f} (objetivo {objetivo}: "
      f"{'se alcanza' if por_segundo * 1200 >= objetivo else 'NO se alcanza'})")
print(f"   informes nuevos en crashes/: {informes}")
if todas:
    print(f"   funciones del analizador alcanzadas: {len(cubiertas)} de {len(todas)}")
    for f in sorted(set(todas) - cubiertas):
        print(f"     sin alcanzar: {f}")
    if set(todas) - cubiertas:
        print("   (una función que el compilador copió dentro de quien la llama figura aquí como sin alcanzar)")
elif patron:
    print("   cobertura de funciones: sin datos (¿FUZZ_COBERTURA=0 o ejecución cortada?)")
EOF
exit "$estado"
