#!/usr/bin/env bash
# The invoice's terms on the command line: bad options are a bad call (exit
# 2, nothing opened), a term the SAT's rules refuse ends the run before
# anything is stored (exit 1, failure log), PPD is issued with form 99 in
# the series asked for.
#   terminos_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@"

# A bad call is said before anything is opened: no failure log.
bad_call() {
  local want=$1 rc=0
  shift
  zorbel "$@" >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] || fail "zorbel $* exited $rc: $(cat "$dir/out" "$dir/err")"
  grep -qF "zorbel: $want" "$dir/err" || fail "zorbel $* said: $(cat "$dir/err")"
  [[ "$want" == "El producto"* ]] || grep -q '^uso: zorbel \[OPCIONES\]' "$dir/err" ||
    fail "zorbel $* gave no usage"
}
arg="XOJI740919U48/P001;1;100"
bad_call 'opción desconocida: --usos' --usos G01 "$arg"
bad_call '--uso: falta el valor.' "$arg" --uso
# The uses of payment receipts and payroll are no invoice's.
bad_call '--uso: CP01 (Pagos) es el uso de los recibos de pago, no de una factura; indique el uso de la factura (por ejemplo G01, G03, S01).' --uso CP01 "$arg"
bad_call '--uso: CN01 (Nómina) es el uso de los recibos de nómina, no de una factura;' --uso=cn01 "$arg"
bad_call '--forma: "3" no es una forma de pago' --forma 3 "$arg"
bad_call '--tipo-cambio: indique también la moneda' --tipo-cambio 17.5 "$arg"
bad_call '--tipo-cambio: se espera un número mayor que cero' --moneda USD --tipo-cambio=0 "$arg"
bad_call 'se espera un solo argumento' --uso G01 "$arg" "$arg"
bad_call 'El producto 1 (P001) tiene más de cuatro partes' "$arg;0;1"
! ls "$prog/Facturas"/Fallo_* >/dev/null 2>&1 || fail "a bad call wrote a failure log"
zorbel --help | grep -q -- '--tipo-cambio N' || fail "--help does not document the options"

# A second active series and an inactive one.
for serie in B:1 VIEJA:0; do
  q "INSERT INTO empresas_folios (idempresa, idpac, tipocomprobante, nomcomprobante, numaprobacion,
     ejercicioaprobacion, folioinicial, foliofinal, serie, fecha, nomarchivorave, nomarchivocbb,
     fechainicio, fechafinal, version, addenda, usuariofel, passfel, nomcedula, userid, userpass,
     ruta, idregimen, tiporegimenisr, claveempresa, idsucursal, esprueba, activo)
     SELECT idempresa, idpac, tipocomprobante, nomcomprobante, numaprobacion, ejercicioaprobacion,
     folioinicial, foliofinal, '${serie%:*}', fecha, nomarchivorave, nomarchivocbb, fechainicio,
     fechafinal, version, addenda, usuariofel, passfel, nomcedula, userid, userpass, ruta,
     idregimen, tiporegimenisr, claveempresa, idsucursal, esprueba, ${serie#*:}
     FROM empresas_folios WHERE serie = 'A'" >/dev/null
done

# The foreign customer's regime (616) does not admit G03: refused, named
# with the uses it admits, logged, nothing stored.
rc=0
out=$(zorbel --uso G03 "XEXX010101000/P001;1;100" 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] || fail "G03 for regime 616 exited $rc: $out"
grep -qF 'CFDI40161: El uso del CFDI G03' <<<"$out" || fail "G03 for regime 616 said: $out"
grep -qF 'los usos que admite son: G02, S01.' <<<"$out" ||
  fail "the admitted uses are not named: $out"
ls "$prog/Facturas"/Fallo_* >/dev/null 2>&1 || fail "no failure log"
rc=0
out=$(zorbel --metodo PPD --forma 03 "$arg" 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] && grep -qF 'CFDI40105' <<<"$out" || fail "PPD with form 03 exited $rc: $out"
rc=0
out=$(zorbel --serie VIEJA "$arg" 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] || fail "an inactive series exited $rc: $out"
[ "$out" = 'Hay errores en los datos: La serie "VIEJA" no existe o no está activa para la empresa; las series activas son: A, B. ' ] ||
  fail "an inactive series said: $out"
# A customer's usual use of CP01 (stored by an older version) is refused
# when it would be used, naming the customer and how to change it; a use
# asked for wins over it.
q "UPDATE clientes SET usocfdi = 'CP01' WHERE rfc = 'XOJI740919U48'" >/dev/null
rc=0
out=$(zorbel "$arg" 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] || fail "a usual use CP01 exited $rc: $out"
grep -qF 'El uso del CFDI habitual del cliente 1 XOJI740919U48 (INGRID XODAR JIMENEZ), CP01 (Pagos), es el de los recibos de pago, no el de una factura: indique otro uso para la factura (uno de: G01, G02, G03, I01, I02, I03, I04, I05, I06, I07, I08, D01, D02, D03, D04, D05, D06, D07, D08, D09, D10, S01), o cambie el uso habitual del cliente en la columna uso_cfdi de zorbel-admin clientes importar.' <<<"$out" ||
  fail "a usual use CP01 said: $out"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 0 ] || fail "a refused run stored an invoice"
q "UPDATE clientes SET usocfdi = NULL WHERE rfc = 'XOJI740919U48'" >/dev/null

# PPD with no form is issued with 99, with the use, series and customer
# asked for.
out=$(zorbel --uso=g01 --metodo ppd --condiciones "30 días" --serie B --cliente 1 "$arg" \
  2>"$dir/err") || fail "the PPD run exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: B1 se guardó correctamente. " ] || fail "the PPD run printed: $out"
xml="$prog/Facturas/EKU9003173C9 - B1__Timbrado.xml"
for atributo in 'Serie="B"' 'MetodoPago="PPD"' 'FormaPago="99"' 'UsoCFDI="G01"' \
  'CondicionesDePago="30 días"'; do
  grep -qF "$atributo" "$xml" || fail "the stamped invoice lacks $atributo"
done
"$prog/zorbel-admin" validar "$xml" >"$dir/validar" 2>&1 ||
  fail "the PPD invoice does not pass validar: $(cat "$dir/validar")"
auditar "$motor"
echo "terms black-box runs ($motor): passed"
