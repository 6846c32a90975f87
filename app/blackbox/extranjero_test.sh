#!/usr/bin/env bash
# Invoices to customers resident abroad: two foreign customers share the RFC
# XEXX010101000, so a run without --cliente is refused naming both; the one
# chosen by number gets a document with its residence and tax id, use S01,
# the place of issue as its fiscal address and regime 616, its 0 % line
# stamped by the local PAC, passing `zorbel-admin validar`, printed with the
# residence and tax id, and posted with the books balanced. A foreign
# customer without its tax id, and a 16 % line to one, are refused before
# anything is stored.
#   extranjero_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

cat >"$dir/clientes.csv" <<'CSV'
rfc,numero,nombre,regimen,codigo_postal,uso_cfdi,residencia_fiscal,num_reg_id_trib
XEXX010101000,901,ACME TRADING INC,616,42501,S01,USA,123456789
XEXX010101000,902,MAPLE SOFTWARE LTD,616,42501,S01,CAN,
CSV
cat >"$dir/productos.csv" <<'CSV'
clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva
EXP0,CONSULTORIA DE EXPORTACION,80111600,E48,2500,02,0
G16,SERVICIO EN MEXICO,80111600,E48,100,02,16
CSV
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"
admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 ||
  fail "productos importar: $(cat "$dir/imp")"
facturas() { find "$prog/Facturas" -name '*__Timbrado.xml' | wc -l; }

# rechazo TEXT ZORBEL_ARGS...: the run exits 1, says TEXT, stamps nothing.
rechazo() {
  local texto=$1 rc=0 out antes
  shift
  antes=$(facturas)
  out=$(zorbel "$@" 2>"$dir/err") || rc=$?
  [ "$rc" = 1 ] || fail "$* exited $rc: $out $(cat "$dir/err")"
  grep -qF -- "$texto" <<<"$out" || fail "$* said: $out"
  [ "$(facturas)" = "$antes" ] || fail "$* stamped an invoice"
}
rechazo "El RFC XEXX010101000 es de " "XEXX010101000/EXP0;1;2500"
rechazo "901 ACME TRADING INC, 902 MAPLE SOFTWARE LTD); indique cuál con --cliente NUMERO." \
  "XEXX010101000/EXP0;1;2500"
rechazo "Al cliente extranjero 902 (MAPLE SOFTWARE LTD) le falta el número de registro tributario" \
  --cliente 902 "XEXX010101000/EXP0;1;2500"
# What the customer lacks is said before the taxes of a line, which no line
# can mend; the taxed line is named with the way out.
rechazo "Al cliente extranjero 902 (MAPLE SOFTWARE LTD) le falta el número de registro tributario" \
  --cliente 902 "XEXX010101000/G16;1;100"
rechazo "Una venta a un cliente extranjero (RFC XEXX010101000) no lleva IVA, y el renglón 2 (G16 SERVICIO EN MEXICO) lo lleva: para esa venta use un producto con iva 0 o exento (columna iva de zorbel-admin productos importar). " \
  --cliente 901 "XEXX010101000/EXP0;1;2500/G16;1;100"

out=$(zorbel --cliente 901 "XEXX010101000/EXP0;1;2500" 2>"$dir/err") ||
  fail "the foreign invoice exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A1 se guardó correctamente. " ] || fail "the foreign invoice printed: $out"
base="$prog/Facturas/EKU9003173C9 - A1__Timbrado"
admin validar "$base.xml" >"$dir/validar" 2>&1 || fail "validar: $(cat "$dir/validar")"
lugar=$(sed -n 's/.*LugarExpedicion="\([0-9]*\)".*/\1/p' "$base.xml")
for t in 'Rfc="XEXX010101000"' 'Nombre="ACME TRADING INC"' "DomicilioFiscalReceptor=\"$lugar\"" \
  'ResidenciaFiscal="USA"' 'NumRegIdTrib="123456789"' 'RegimenFiscalReceptor="616"' \
  'UsoCFDI="S01"' 'Exportacion="01"' 'TasaOCuota="0.000000"'; do
  grep -qF -- "$t" "$base.xml" || fail "the stamped XML lacks $t"
done
pdftotext -layout "$base.pdf" "$dir/a1.txt"
for t in 'Residencia fiscal: USA (Estados Unidos (los))' 'registro tributario: 123456789' \
  'ACME TRADING INC'; do
  grep -qF -- "$t" "$dir/a1.txt" || fail "the PDF does not show $t"
done

auditar "$motor"
echo "foreign customers black-box runs ($motor): passed"
