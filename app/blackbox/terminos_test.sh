#!/usr/bin/env bash
# The invoice's terms on the command line: bad options are a bad call (exit
# 2, nothing opened), a term the SAT's rules refuse ends the run before
# anything is stored (exit 1, failure log), PPD is issued with form 99.
#   terminos_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR
set -euo pipefail
zorbel=$1 admin=$2 simulador=$3

dir=$(mktemp -d)
pac=""
cleanup() {
  [ -n "$pac" ] && kill "$pac" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

ZORBEL_PAC_SIMULADOR_CLAVE=demo-clave "$simulador" --puerto 0 --usuario demo-usuario \
  --peticiones 3 --segundos 120 >"$dir/pac.out" 2>"$dir/pac.err" &
pac=$!
for _ in $(seq 1 400); do
  grep -q '^puerto=' "$dir/pac.out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^puerto=//p' "$dir/pac.out")
[ -n "$port" ] || fail "the PAC simulator did not start: $(cat "$dir/pac.err")"

mkdir -p "$dir/prog/Facturas"
ln -s "$zorbel" "$dir/prog/zorbel"
ln -s "$admin" "$dir/prog/zorbel-admin"
cat >"$dir/prog/zorbel.ini" <<INI
clave.cifrado=Kx7Qw2Lm9P
demo.ruta_facturas=$dir/prog/Facturas
demo.url_timbrado=http://127.0.0.1:$port/timbrado
demo.usuario_pac=demo-usuario
demo.clave_pac=demo-clave
INI

# A bad call is said before anything is opened: no database exists yet.
bad_call() {
  local want=$1
  shift
  local rc=0
  "$dir/prog/zorbel" "$@" </dev/null >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] || fail "zorbel $* exited $rc: $(cat "$dir/out" "$dir/err")"
  grep -qF "zorbel: $want" "$dir/err" || fail "zorbel $* said: $(cat "$dir/err")"
  [[ "$want" == "El producto"* ]] || grep -q '^uso: zorbel \[OPCIONES\]' "$dir/err" ||
    fail "zorbel $* gave no usage"
}
arg="XOJI740919U48/P001;1;100"
bad_call 'opción desconocida: --usos' --usos G01 "$arg"
bad_call '--uso: falta el valor.' "$arg" --uso
bad_call '--forma: "3" no es una forma de pago' --forma 3 "$arg"
bad_call '--tipo-cambio: indique también la moneda' --tipo-cambio 17.5 "$arg"
bad_call '--tipo-cambio: se espera un número mayor que cero' --moneda USD --tipo-cambio=0 "$arg"
bad_call 'se espera un solo argumento' --uso G01 "$arg" "$arg"
bad_call 'El producto 1 (P001) tiene más de cuatro partes' "$arg;0;1"
[ ! -e "$dir/prog/admin.db" ] || fail "a bad call opened the database"
"$dir/prog/zorbel" --help | grep -q -- '--tipo-cambio N' || fail "--help does not document the options"

"$dir/prog/zorbel-admin" bd crear --demo >"$dir/admin.out" </dev/null ||
  fail "bd crear --demo: $(cat "$dir/admin.out")"

# The foreign customer's regime (616) does not admit the seed's use: refused, named
# with the uses it admits, logged, nothing stored.
rc=0
out=$(TZ=UTC "$dir/prog/zorbel" "XEXX010101000/P001;1;100" </dev/null 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] || fail "G03 for regime 616 exited $rc: $out"
grep -qF 'CFDI40161: El uso del CFDI G03' <<<"$out" || fail "G03 for regime 616 said: $out"
grep -qF 'uno de: G02, S01, CP01.' <<<"$out" || fail "the admitted uses are not named: $out"
ls "$dir/prog/Facturas"/Fallo_* >/dev/null 2>&1 || fail "no failure log"
rc=0
out=$(TZ=UTC "$dir/prog/zorbel" --metodo PPD --forma 03 "$arg" </dev/null 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] && grep -qF 'CFDI40105' <<<"$out" || fail "PPD with form 03 exited $rc: $out"
[ "$("$dir/prog/zorbel" "" </dev/null 2>/dev/null | sed -n 's/^siguiente_factura: //p')" = 1 ] ||
  fail "a refused run stored an invoice"

# PPD with no form is issued with 99, the use and series asked for.
out=$(TZ=UTC "$dir/prog/zorbel" --uso=g01 --metodo ppd --condiciones "30 días" \
  --serie A --cliente 1 "$arg" </dev/null 2>"$dir/err") ||
  fail "the PPD run exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A1 se guardó correctamente. " ] || fail "the PPD run printed: $out"
xml="$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml"
for atributo in 'MetodoPago="PPD"' 'FormaPago="99"' 'UsoCFDI="G01"' 'CondicionesDePago="30 días"'; do
  grep -qF "$atributo" "$xml" || fail "the stamped invoice lacks $atributo"
done
"$dir/prog/zorbel-admin" validar "$xml" >"$dir/validar" 2>&1 ||
  fail "the PPD invoice does not pass validar: $(cat "$dir/validar")"
echo ok
