#!/usr/bin/env bash
# A company's own installation made only with zorbel-admin, on SQLite and
# (when ZORBEL_TEST_PG names a server) on PostgreSQL: an empty program
# folder, the database, the company, its certificate, a series with the
# local PAC, stamps, customers and products from CSV files; then zorbel
# issues an invoice as an ERP calls it. The SQLite company moved to the
# server with `bd copiar` goes on with its own numbers there.
#   instalacion_propia.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR CSD_FOLDER
set -euo pipefail
zorbel=$(readlink -f "$1") admin=$(readlink -f "$2") simulador=$3 csd=$4
# ZORBEL_FIXTURES given when the tests run names the test material instead.
[ -n "${ZORBEL_FIXTURES:-}" ] && csd=$ZORBEL_FIXTURES/sat/csd

if [ ! -f "$csd/EKU9003173C9_CSD.cer" ]; then
  echo "SKIP: the SAT's test CSD is not at $csd"
  exit 77
fi

dir=$(mktemp -d)
pac=""
esquema=""
cleanup() {
  [ -n "$pac" ] && kill "$pac" 2>/dev/null || true
  if [ -n "$esquema" ]; then
    psql "$ZORBEL_TEST_PG" -q -c "DROP SCHEMA IF EXISTS $esquema CASCADE" >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

fail() { echo "FAIL ($motor): $*" >&2; exit 1; }

# The local PAC on a free port, for at most five requests.
ZORBEL_PAC_SIMULADOR_CLAVE=clave-del-pac "$simulador" --puerto 0 --usuario usuario-pac \
  --peticiones 5 --segundos 300 >"$dir/pac.out" 2>"$dir/pac.err" &
pac=$!
for _ in $(seq 1 400); do
  grep -q '^puerto=' "$dir/pac.out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^puerto=//p' "$dir/pac.out")
motor=pac
[ -n "$port" ] || fail "the PAC simulator did not start: $(cat "$dir/pac.err")"

cat >"$dir/clientes.csv" <<'CSV'
rfc;nombre;regimen;codigo_postal;calle;colonia;localidad;municipio;estado
XOJI740919U48;INGRID XODAR JIMENEZ;612;88965;CALLE PINO 12;DEL VALLE;REYNOSA;REYNOSA;TAMAULIPAS
EWE1709045U0;ESCUELA WILSON ESQUIVEL;601;65000;AV. JUAREZ 1500;CENTRO;MONTERREY;MONTERREY;NUEVO LEÓN
XAMA620210DQ5;ALBA XKARAJAM MENDEZ;605;01000;;;;;
CSV
cat >"$dir/productos.csv" <<'CSV'
clave,descripcion,clave_prodserv,clave_unidad,precio
SERV-01,CONSULTORÍA EN SISTEMAS (HORA),81111500,E48,150.50
LIC-02,"LICENCIA DE SOFTWARE, ANUAL",43232408,E48,1200
MAL,SIN CLAVE DEL SAT,123,E48,1
CSV

# One installation in the program folder $1 with the settings in $2.
instalar() {
  local prog=$1
  mkdir -p "$prog"
  ln -s "$zorbel" "$prog/zorbel"
  ln -s "$admin" "$prog/zorbel-admin"
  printf '%s\n' "$2" >"$prog/zorbel.ini"
  chmod 600 "$prog/zorbel.ini"
  local a="$prog/zorbel-admin"

  "$a" bd crear </dev/null >"$dir/out" 2>&1 || fail "bd crear: $(cat "$dir/out")"
  "$a" bd crear </dev/null >"$dir/out" 2>&1 && fail "bd crear overwrote the database"
  "$a" bd migrar </dev/null >"$dir/out" 2>&1 || fail "bd migrar: $(cat "$dir/out")"
  "$a" empresa fijar --rfc EKU9003173C9 --razon-social "ESCUELA KEMPER URGATE" --regimen 601 \
    --lugar-expedicion 42501 --calle "AV. DE LOS MAESTROS" --numero-exterior 120 \
    --colonia CENTRO --localidad PACHUCA --estado HIDALGO </dev/null >"$dir/out" 2>&1 ||
    fail "empresa fijar: $(cat "$dir/out")"
  "$a" certificado instalar "$csd/EKU9003173C9_CSD.cer" "$csd/EKU9003173C9_CSD.key" \
    <"$csd/EKU9003173C9_CSD.password.txt" >"$dir/out" 2>&1 ||
    fail "certificado instalar: $(cat "$dir/out")"
  echo clave-del-pac | "$a" serie agregar F --url "http://127.0.0.1:$port/timbrado" \
    --usuario usuario-pac --carpeta Facturas >"$dir/out" 2>&1 ||
    fail "serie agregar: $(cat "$dir/out")"
  "$a" serie </dev/null | grep -q clave-del-pac && fail "serie printed the PAC password"
  "$a" timbres agregar 5 </dev/null >"$dir/out" 2>&1 || fail "timbres: $(cat "$dir/out")"
  # Good rows are saved, each bad one reported (exit 1).
  "$a" clientes importar "$dir/clientes.csv" </dev/null >"$dir/out" 2>&1 &&
    fail "a bad customer row went unreported"
  grep -q '^altas: 2$' "$dir/out" || fail "clientes importar: $(cat "$dir/out")"
  grep -q '^rechazo: renglón 4: ' "$dir/out" || fail "clientes importar: $(cat "$dir/out")"
  "$a" productos importar "$dir/productos.csv" </dev/null >"$dir/out" 2>&1 &&
    fail "a bad product row went unreported"
  grep -q '^altas: 2$' "$dir/out" || fail "productos importar: $(cat "$dir/out")"
  mkdir -p "$prog/Facturas"

  # The run issues and stamps an invoice for each kind of customer.
  local out
  out=$("$prog/zorbel" "XOJI740919U48/SERV-01;2;150.50/LIC-02;1;1200" </dev/null 2>"$dir/err") ||
    fail "invoice run exited $?: $out $(cat "$dir/err")"
  [ "$out" = "La factura: F1 se guardó correctamente. " ] || fail "invoice run printed: $out"
  out=$("$prog/zorbel" "EWE1709045U0/SERV-01;1;100" </dev/null 2>"$dir/err") ||
    fail "second invoice exited $?: $out $(cat "$dir/err")"
  [ "$out" = "La factura: F2 se guardó correctamente. " ] || fail "second invoice printed: $out"
  local f="$prog/Facturas/EKU9003173C9 - F1__Timbrado.xml"
  [ -f "$f" ] || fail "no stamped file: $(ls "$prog/Facturas")"
  grep -q 'TimbreFiscalDigital' "$f" || fail "the stamped file carries no stamp"
  grep -q 'NoCertificado="30001000000500003416"' "$f" || fail "not sealed with the installed CSD"
  "$a" timbres saldo </dev/null | grep -q '^saldo: 3$' || fail "stamps: $("$a" timbres saldo)"
}

motor=sqlite
instalar "$dir/sqlite" "clave.cifrado=Zr4Tq8Wm2K"
ran="sqlite"

if [ -n "${ZORBEL_TEST_PG:-}" ]; then
  motor=postgresql
  esquema="zorbel_propia_$$"
  psql "$ZORBEL_TEST_PG" -q -c "CREATE SCHEMA $esquema" >/dev/null ||
    fail "cannot create a schema on $ZORBEL_TEST_PG"
  instalar "$dir/postgresql" "clave.cifrado=Zr4Tq8Wm2K
bd.motor=postgresql
bd.conexion=$ZORBEL_TEST_PG options='-csearch_path=$esquema'"
  ran="$ran and postgresql"

  # The SQLite company moved to the server goes on from its own numbers:
  # F3, not a second F1, with the stamps it had left.
  esquema2="${esquema}_movida"
  psql "$ZORBEL_TEST_PG" -q -c "CREATE SCHEMA $esquema2" >/dev/null
  movida="$ZORBEL_TEST_PG options='-csearch_path=$esquema2'"
  "$dir/sqlite/zorbel-admin" bd copiar --a postgresql "$movida" </dev/null >"$dir/out" 2>&1 || {
    psql "$ZORBEL_TEST_PG" -q -c "DROP SCHEMA $esquema2 CASCADE" >/dev/null 2>&1
    fail "bd copiar: $(cat "$dir/out")"
  }
  printf '%s\n' "bd.motor=postgresql" "bd.conexion=$movida" >>"$dir/sqlite/zorbel.ini"
  out=$("$dir/sqlite/zorbel" "XOJI740919U48/SERV-01;1;150.50" </dev/null 2>"$dir/err") || true
  en_servidor=$(psql "$ZORBEL_TEST_PG options='-csearch_path=$esquema2'" -qtA \
    -c "SELECT COUNT(*) FROM facturas WHERE serie = 'F' AND numfactura = 3 AND uuid <> ''")
  psql "$ZORBEL_TEST_PG" -q -c "DROP SCHEMA $esquema2 CASCADE" >/dev/null 2>&1
  [ "$out" = "La factura: F3 se guardó correctamente. " ] ||
    fail "the moved company's next invoice: $out $(cat "$dir/err")"
  [ "$en_servidor" = 1 ] || fail "F3 was not stored on the server"
  ran="$ran, moved to postgresql"
else
  echo "ZORBEL_TEST_PG is not set: the PostgreSQL installation is skipped"
fi

echo "own installation issued and stamped invoices on $ran"
