#!/usr/bin/env bash
# Black-box runs of the issuance when things go wrong, on one engine: the
# PAC's faults, a run killed while the PAC answers slowly, a refusal, a
# discarded invoice, then concurrent runs. After each: what is stored is
# whole, `zorbel-admin pendientes` lists what is unfinished and
# `--completar` finishes it with one UUID.
#   emision_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
zorbel=$1 admin=$2 simulador=$3 motor=$4

dir=$(mktemp -d)
pac=""
esquema=""
cleanup() {
  [ -n "$pac" ] && kill "$pac" 2>/dev/null || true
  if [ -n "$esquema" ]; then psql "$ZORBEL_TEST_PG" -qtA -c "DROP SCHEMA IF EXISTS $esquema CASCADE" >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL ($motor): $*" >&2; exit 1; }

prog=$dir/prog
mkdir -p "$prog/Facturas"
ln -s "$zorbel" "$prog/zorbel"
ln -s "$admin" "$prog/zorbel-admin"
memoria=$dir/memoria.txt

if [ "$motor" = postgresql ]; then
  if [ -z "${ZORBEL_TEST_PG:-}" ]; then
    echo "ZORBEL_TEST_PG is not set: the PostgreSQL runs are skipped (scripts/pg-test-server start)"
    exit 77
  fi
  esquema=zbb_$$
  psql "$ZORBEL_TEST_PG" -qtA -c "CREATE SCHEMA $esquema" >/dev/null
  conexion="$ZORBEL_TEST_PG options='-csearch_path=$esquema'"
  q() { psql "$conexion" -qtA -c "$1"; }
else
  q() { sqlite3 "$prog/zorbel.db" "$1"; }
fi

# The local PAC on a free port with the given options; it remembers its
# stamps in one file across restarts.
arrancar_pac() {
  [ -n "$pac" ] && { kill "$pac" 2>/dev/null || true; wait "$pac" 2>/dev/null || true; }
  # Emptied here, not by the background start's redirection, which may come
  # after the first look below and let it read the previous port line.
  : >"$dir/pac.out"
  ZORBEL_PAC_SIMULADOR_CLAVE=clave-pac "$simulador" --puerto "${puerto:-0}" --usuario usuario-pac \
    --segundos 300 --memoria "$memoria" "$@" >"$dir/pac.out" 2>"$dir/pac.err" &
  pac=$!
  for _ in $(seq 1 400); do grep -q '^puerto=' "$dir/pac.out" 2>/dev/null && break; sleep 0.05; done
  puerto=$(sed -n 's/^puerto=//p' "$dir/pac.out")
  [ -n "$puerto" ] || fail "the PAC simulator did not start: $(cat "$dir/pac.err")"
}
arrancar_pac

{
  echo "clave.cifrado=Kx7Qw2Lm9P"
  echo "demo.ruta_facturas=$prog/Facturas"
  echo "demo.url_timbrado=http://127.0.0.1:$puerto/timbrado"
  echo "demo.usuario_pac=usuario-pac"
  echo "demo.clave_pac=clave-pac"
  echo "timbrado.tiempo_espera=2"
  if [ "$motor" = postgresql ]; then
    echo "bd.motor=postgresql"
    echo "bd.conexion=$conexion"
  fi
} >"$prog/zorbel.ini"
"$prog/zorbel-admin" bd crear --demo >"$dir/admin.out" 2>&1 </dev/null ||
  fail "bd crear --demo: $(cat "$dir/admin.out")"
[ "$motor" = postgresql ] || [ "$(stat -c %a "$prog/zorbel.db")" = 600 ] ||
  fail "the database file is readable by others: $(stat -c %a "$prog/zorbel.db")"

argumento="XOJI740919U48/P001;2;150.50/P002;1;99"
factura() { "$prog/zorbel" "$argumento" </dev/null 2>>"$dir/err"; }
pendientes() { "$prog/zorbel-admin" pendientes </dev/null 2>>"$dir/err"; }

# Every stored invoice is whole: lines, balanced postings, a stored XML;
# the stamped ones have one UUID each; stamps spent = invoices kept.
revisar() {
  local sin_lineas desbalanceadas sin_xml uuids distintos gastados facturas
  sin_lineas=$(q "SELECT count(*) FROM facturas f WHERE NOT EXISTS (SELECT 1 FROM facturas_detalles d WHERE d.idfactura = f.idfactura)")
  desbalanceadas=$(q "SELECT count(*) FROM facturas f WHERE (SELECT sum(CASE WHEN tipomovimiento = 'Cargo' THEN importe ELSE -importe END) FROM contabilidad c WHERE c.documento = 'Fac' AND c.iddocumento = f.idfactura) NOT BETWEEN -0.005 AND 0.005")
  sin_xml=$(q "SELECT count(*) FROM facturas f WHERE NOT EXISTS (SELECT 1 FROM facturas_xml x WHERE x.idfactura = f.idfactura)")
  uuids=$(q "SELECT count(*) FROM facturas WHERE estadoemision = 'terminada' AND COALESCE(uuid, '') <> ''")
  distintos=$(q "SELECT count(DISTINCT uuid) FROM facturas WHERE COALESCE(uuid, '') <> ''")
  gastados=$(q "SELECT count(*) FROM empresas_timbres_det")
  facturas=$(q "SELECT count(*) FROM facturas")
  [ "$sin_lineas$desbalanceadas$sin_xml" = 000 ] ||
    fail "$1: half-stored invoices (no lines $sin_lineas, unbalanced $desbalanceadas, no XML $sin_xml)"
  [ "$uuids" = "$distintos" ] || fail "$1: $uuids finished invoices but $distintos UUIDs"
  [ "$gastados" = "$facturas" ] || fail "$1: $gastados stamps spent for $facturas invoices"
}

# Waits until invoice A$n is stored sealed (its run is then waiting for the PAC).
esperar_sellada() {
  for _ in $(seq 1 200); do
    [ "$(q "SELECT estadoemision FROM facturas WHERE numfactura = $n" 2>/dev/null)" = sellada ] && return 0
    sleep 0.05
  done
  fail "invoice A$n was not stored sealed in time"
}

# 1. The PAC's faults: server errors (after it stamped), answers that are
#    not exactly our document with one stamp added, no answer: the answer is
#    refused, the invoice kept sealed (exit 3) and never sent to a second
#    address; with the PAC mended, --completar finishes it with the stamp
#    the PAC remembers.
n=0
for modo in otro-documento total-alterado sin-timbre no-xml http500 colgar colgar-307 \
  receptor servidor-soap11 http503 addenda atributo-extra doble-timbre timbre-atributo \
  fecha-futura fecha-pasada fecha-73h; do
  n=$((n + 1))
  arrancar_pac --falla "$modo"
  set +e; out=$(factura); rc=$?; set -e
  [ "$rc" = 3 ] || fail "$modo: exit $rc: $out"
  grep -q "zorbel-admin pendientes --completar A$n" <<<"$out" || fail "$modo printed: $out"
  [ "$(pendientes)" = "A$n sellada" ] || fail "$modo: pendientes: $(pendientes)"
  revisar "$modo"
  arrancar_pac
  out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>>"$dir/err") ||
    fail "$modo: --completar: $out $(tail -3 "$dir/err")"
  [ "$out" = "A$n terminada" ] || fail "$modo: --completar printed $out"
  [ -z "$(pendientes)" ] || fail "$modo: still pending: $(pendientes)"
  revisar "$modo, finished"
done

# 2. The UUID of an invoice already stored, in lower case: refused, kept
#    sealed, finished later with its own stamp; no fiscal folio twice.
arrancar_pac --falla uuid-minusculas
n=$((n + 1))
out=$(factura) || fail "uuid-minusculas, first: $out"
n=$((n + 1))
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 3 ] || fail "uuid-minusculas: exit $rc: $out"
grep -q "ya está registrado en otra factura" <<<"$out" || fail "uuid-minusculas printed: $out"
[ "$(q "SELECT count(*) FROM facturas WHERE uuid <> UPPER(uuid)")" = 0 ] ||
  fail "uuid-minusculas: a UUID stored in lower case"
revisar "uuid-minusculas"
arrancar_pac
out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>>"$dir/err") ||
  fail "uuid-minusculas: --completar: $out $(tail -3 "$dir/err")"
revisar "uuid-minusculas, finished"

# 2b. A stamp carrying another stored document's UUID (in lower case), from
#     the run and from --completar: the answer is unusable, nothing of it is
#     written (the stamped file's name stays free), the invoice stays sealed;
#     its own stamp later takes the usual name.
arrancar_pac --falla uuid-ajeno
n=$((n + 1))
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 3 ] || fail "uuid-ajeno: exit $rc: $out"
grep -q "La respuesta del PAC no se puede usar: el UUID .* ya está registrado en otra factura (A" \
  <<<"$out" || fail "uuid-ajeno printed: $out"
! grep -q "quedó timbrada" <<<"$out" || fail "uuid-ajeno: said stamped: $out"
ajenos() { find "$prog/Facturas" -name "* - A${n}__Timbrado*.xml" | wc -l; }
[ "$(ajenos)" = 0 ] || fail "uuid-ajeno: the answer was written: $(ls "$prog/Facturas")"
[ "$(pendientes)" = "A$n sellada" ] || fail "uuid-ajeno: pendientes: $(pendientes)"
set +e; out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>&1); rc=$?; set -e
[ "$rc" = 1 ] || fail "uuid-ajeno: --completar: exit $rc: $out"
grep -q "no se puede usar" <<<"$out" || fail "uuid-ajeno: --completar printed: $out"
[ "$(ajenos)" = 0 ] || fail "uuid-ajeno: --completar wrote the answer: $(ls "$prog/Facturas")"
[ "$(pendientes)" = "A$n sellada" ] || fail "uuid-ajeno: pendientes after --completar: $(pendientes)"
revisar "uuid-ajeno"
arrancar_pac
out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>>"$dir/err") ||
  fail "uuid-ajeno: --completar: $out $(tail -3 "$dir/err")"
uuid=$(q "SELECT uuid FROM facturas WHERE numfactura = $n")
timbrado=$(find "$prog/Facturas" -name "* - A${n}__Timbrado.xml")
[ -n "$timbrado" ] && grep -q "UUID=\"$uuid\"" "$timbrado" ||
  fail "uuid-ajeno: its own stamp is not under the usual name: $(ls "$prog/Facturas")"
revisar "uuid-ajeno, finished"

# 2c. What stands at a stamped file's name is read only when it is a regular
#     file of a bounded size: a FIFO there never blocks --completar, a link
#     to /dev/zero never floods it; both are said, and the stamp goes to a
#     name of its own.
arrancar_pac --falla colgar-307
n=$((n + 1))
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 3 ] || fail "colgar-307 before a FIFO: exit $rc: $out"
base=$(find "$prog/Facturas" -name "* - A${n}_.xml" | sed 's/_\.xml$//')
[ -n "$base" ] || fail "no sealed file of A$n: $(ls "$prog/Facturas")"
mkfifo "${base}__Timbrado.xml"
ln -s /dev/zero "${base}__Timbrado_cero.xml"
arrancar_pac
set +e
out=$(timeout 60 "$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>"$dir/completar.err")
rc=$?
set -e
[ "$rc" = 0 ] && [ "$out" = "A$n terminada" ] ||
  fail "--completar by a FIFO: exit $rc: $out $(cat "$dir/completar.err")"
grep -q "__Timbrado.xml no es un archivo regular: es una tubería (FIFO)" "$dir/completar.err" &&
  grep -q "__Timbrado_cero.xml no es un archivo regular: es un dispositivo" "$dir/completar.err" ||
  fail "--completar by a FIFO said: $(cat "$dir/completar.err")"
uuid=$(q "SELECT uuid FROM facturas WHERE numfactura = $n")
[ -f "${base}__Timbrado_${uuid}.xml" ] || fail "A$n: stamped file missing: $(ls "$prog/Facturas")"
[ -p "${base}__Timbrado.xml" ] || fail "the FIFO was replaced"
rm -f "${base}__Timbrado.xml" "${base}__Timbrado_cero.xml"
revisar "FIFO at the stamped name"

# 3. Killed while the PAC answers slowly: kept sealed, finished later with
#    the PAC's stamp (307), one UUID. While the run lives, its invoice is
#    neither discarded nor finished by anyone else.
n=$((n + 1))
# The PAC answers long after the run's checks below, and the run waits for
# it (a loaded machine must not end the run before they are made).
arrancar_pac --retraso 30000
# Started directly (not through a function, which would run in a subshell)
# so that the process killed is the run itself.
ZORBEL_TIMBRADO_TIEMPO_ESPERA=60 "$prog/zorbel" "$argumento" </dev/null >/dev/null 2>>"$dir/err" &
corrida=$!
esperar_sellada
for accion in --descartar --completar; do
  set +e; out=$("$prog/zorbel-admin" pendientes $accion "A$n" </dev/null 2>&1); rc=$?; set -e
  [ "$rc" = 1 ] || fail "$accion while the run waits for the PAC: exit $rc: $out"
  grep -qF "la corrida que la emite sigue en curso (pid $corrida)" <<<"$out" ||
    fail "$accion while the run waits for the PAC printed: $out"
done
[ "$(readlink -f "/proc/$corrida/exe")" = "$(readlink -f "$zorbel")" ] ||
  fail "kill -9: process $corrida is not the zorbel run (or it already ended)"
kill -9 "$corrida"
set +e; wait "$corrida" 2>/dev/null; rc=$?; set -e
[ "$rc" = 137 ] || fail "kill -9: the run ended with $rc, not killed"
[ "$(pendientes)" = "A$n sellada" ] || fail "after kill -9: pendientes: $(pendientes)"
arrancar_pac
out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>>"$dir/err") ||
  fail "after kill -9: --completar: $out"
revisar "kill -9"

# 3b. The database locked by another program when the PAC answers: the
#     stamped answer is on disk before the database is touched, the text
#     says where and why in Spanish, and --completar records it from there.
#     A stamped file replaced by a folder is written again from the
#     database under a name of its own. (PostgreSQL waits for a lock
#     instead of failing.)
if [ "$motor" = sqlite ]; then
  n=$((n + 1))
  arrancar_pac --retraso 6000
  ZORBEL_BD_TIEMPO_ESPERA=1 ZORBEL_TIMBRADO_TIEMPO_ESPERA=60 "$prog/zorbel" "$argumento" </dev/null >"$dir/bloqueada.out" 2>>"$dir/err" &
  corrida=$!
  esperar_sellada
  # Held from well before the PAC answers until the run has ended.
  (echo "BEGIN EXCLUSIVE;"; while kill -0 "$corrida" 2>/dev/null; do sleep 0.1; done
   echo "ROLLBACK;") | sqlite3 "$prog/zorbel.db" &
  bloqueo=$!
  set +e; wait "$corrida"; rc=$?; set -e
  out=$(cat "$dir/bloqueada.out")
  timbrado="$prog/Facturas/EKU9003173C9 - A${n}__Timbrado.xml"
  [ "$rc" = 3 ] || fail "database locked: exit $rc: $out"
  grep -qF "El documento timbrado quedó en el archivo: $timbrado." <<<"$out" ||
    fail "database locked: the text does not say where the stamp is: $out"
  grep -qF "ocupada por otra corrida u otro programa" <<<"$out" || fail "database locked printed: $out"
  ! grep -qi "database is locked" <<<"$out" || fail "database locked: the engine's own text: $out"
  grep -q 'UUID="' "$timbrado" || fail "database locked: no stamped file"
  wait "$bloqueo"
  arrancar_pac
  out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>>"$dir/err") ||
    fail "database locked: --completar: $out $(tail -3 "$dir/err")"
  uuid=$(grep -o 'UUID="[^"]*"' "$timbrado" | head -1 | cut -d'"' -f2)
  [ "$(q "SELECT uuid FROM facturas WHERE numfactura = $n")" = "$uuid" ] ||
    fail "database locked: the stored UUID is not the stamped file's"
  revisar "database locked"
  contenido=$(cat "$timbrado")
  rm "$timbrado"; mkdir "$timbrado"
  out=$("$prog/zorbel-admin" pendientes --completar "A$n" </dev/null 2>&1) ||
    fail "a folder for the stamped file: --completar: $out"
  otro="$prog/Facturas/EKU9003173C9 - A${n}__Timbrado_1.xml"
  grep -qF "$otro" <<<"$out" || fail "a folder for the stamped file: --completar printed: $out"
  [ "$(cat "$otro")" = "$contenido" ] || fail "a folder for the stamped file: not written again"
fi

# 4. The PAC refuses the document (its credentials, here): exit 1, nothing
#    left, the stamp given back, the number used again next time.
n=$((n + 1))
"$simulador" --help >/dev/null 2>&1 || true
kill "$pac"; wait "$pac" 2>/dev/null || true; pac=""
ZORBEL_PAC_SIMULADOR_CLAVE=otra-clave "$simulador" --puerto "$puerto" --usuario usuario-pac \
  --segundos 300 >"$dir/pac.out" 2>"$dir/pac.err" &
pac=$!
sleep 0.3
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 1 ] || fail "refusal: exit $rc: $out"
[ "$(q "SELECT count(*) FROM facturas WHERE numfactura = $n")" = 0 ] || fail "refusal left the invoice"
revisar "refusal"

# 4b. The PAC's refusal as a SOAP Sender fault: the same.
arrancar_pac --falla emisor
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 1 ] || fail "Sender fault: exit $rc: $out"
[ "$(q "SELECT count(*) FROM facturas WHERE numfactura = $n")" = 0 ] || fail "Sender fault left the invoice"
revisar "Sender fault"

# 4c. No PAC listening: nothing was sent, so nothing is kept (exit 1) and
#     the message says so.
kill "$pac"; wait "$pac" 2>/dev/null || true; pac=""
set +e; out=$(factura); rc=$?; set -e
[ "$rc" = 1 ] || fail "unreachable: exit $rc: $out"
grep -q "no se le envió nada" <<<"$out" || fail "unreachable printed: $out"
[ ! -e "$prog/Facturas/EKU9003173C9 - A${n}_.xml" ] || fail "unreachable left its sealed file"
[ "$(q "SELECT count(*) FROM facturas WHERE numfactura = $n")" = 0 ] || fail "unreachable left the invoice"
[ -z "$(pendientes)" ] || fail "unreachable: pendientes: $(pendientes)"
revisar "unreachable"

# 5. A sealed invoice never stamped is discarded; a finished one is not.
arrancar_pac --falla colgar
set +e; factura >/dev/null; set -e
[ "$(pendientes)" = "A$n sellada" ] || fail "discard: pendientes: $(pendientes)"
[ -f "$prog/Facturas/EKU9003173C9 - A${n}_.xml" ] || fail "a pending invoice has no sealed file"
"$prog/zorbel-admin" pendientes --descartar "A$n" </dev/null >/dev/null 2>>"$dir/err" ||
  fail "--descartar refused a sealed invoice"
[ ! -e "$prog/Facturas/EKU9003173C9 - A${n}_.xml" ] || fail "a discarded invoice left its sealed file"
[ -z "$(pendientes)" ] || fail "discarded but still pending"
if "$prog/zorbel-admin" pendientes --descartar A1 </dev/null >/dev/null 2>&1; then
  fail "--descartar removed a stamped invoice"
fi
revisar "discard"

# 6. 8 concurrent processes x 5 invoices: all issued, numbers unique.
arrancar_pac
antes=$(q "SELECT count(*) FROM facturas")
for p in $(seq 1 8); do
  (for _ in 1 2 3 4 5; do factura >>"$dir/conc.$p.out" || echo "exit $?" >>"$dir/conc.$p.out"; done) &
done
wait $(jobs -p | grep -v "^$pac$") 2>/dev/null || true
fallidas=$(cat "$dir"/conc.*.out | grep -vc "se guardó correctamente" || true)
[ "$fallidas" = 0 ] || fail "concurrent runs failed: $(grep -hv "se guardó correctamente" "$dir"/conc.*.out | head -3)"
[ "$(q "SELECT count(*) FROM facturas")" = $((antes + 40)) ] || fail "concurrent: not 40 new invoices"
[ "$(q "SELECT count(*) - count(DISTINCT numfactura) FROM facturas")" = 0 ] || fail "concurrent: a number twice"
revisar "concurrent"

echo "issuance black-box runs ($motor): passed"
