#!/usr/bin/env bash
# Sales to the general public: a run to XAXX010101000 (the demo's customer
# PUBLICO EN GENERAL) that is not a global invoice is refused before
# anything is stored; bad global options are a bad call; global invoices of
# several notes, at the company's IVA and at the setting global.iva, are
# stamped by the local PAC, pass `zorbel-admin validar`, print their period,
# and `auditar` finds the books balanced.
#   global_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql|odbc
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

# A sale to PUBLICO EN GENERAL without --global: refused, nothing stored
# (the next invoice still takes A1).
rc=0
out=$(zorbel "XAXX010101000/P001;1;100" 2>"$dir/err") || rc=$?
[ $rc -eq 1 ] || fail "the sale to the public without --global exited $rc: $out"
grep -qF "CFDI40130: Una factura a PUBLICO EN GENERAL (RFC XAXX010101000) es una factura global" \
  <<<"$out" || fail "the refusal does not say why: $out"
grep -qF -- "--global PERIODICIDAD" <<<"$out" || fail "the refusal does not say how: $out"

# Bad global options: exit 2 with the reason and the usage.
for args in "--global 05 --meses 03" "--global 07" "--meses 03" "--global 01 --metodo PPD"; do
  rc=0
  # shellcheck disable=SC2086
  zorbel $args "XAXX010101000/5001;1;100" >/dev/null 2>"$dir/err" || rc=$?
  [ $rc -eq 2 ] || fail "zorbel $args exited $rc"
  grep -qF "uso: zorbel" "$dir/err" || fail "zorbel $args does not show the usage"
done

# A daily global invoice of three notes, one discounted: month and year are
# the invoice date's, the form cash, the IVA the company's.
emitir diaria A1 --global 01 "XAXX010101000/5001;1;431.03/5002;1;86.21/N-7;1;150;20"
fecha=$(sed -n 's/.* Fecha="\([0-9]*\)-\([0-9]*\)-.*/\1 \2/p' "$dir/diaria.xml" | head -n 1)
read -r anio mes <<<"$fecha"
tiene diaria "<cfdi:InformacionGlobal Periodicidad=\"01\" Meses=\"$mes\" Año=\"$anio\"/>" \
  'Rfc="XAXX010101000" Nombre="PUBLICO EN GENERAL" DomicilioFiscalReceptor="42501"' \
  'RegimenFiscalReceptor="616" UsoCFDI="S01"' 'MetodoPago="PUE"' 'FormaPago="01"' \
  'ClaveProdServ="01010101" NoIdentificacion="5001" Cantidad="1" ClaveUnidad="ACT" Descripcion="Venta" ValorUnitario="431.03" Importe="431.03" Descuento="0"' \
  'NoIdentificacion="N-7"' 'Descuento="20"' 'TasaOCuota="0.160000"' 'Total="750.79"'
grep -qF "FACTURA GLOBAL" "$dir/diaria.txt" || fail "the PDF does not say it is a global invoice"
! grep -qF "CONOCIDO" "$dir/diaria.txt" ||
  fail "the PDF prints the address of the customer record under PUBLICO EN GENERAL"
grep -qE "Periodicidad: 01 Diario +Meses: $mes [A-Z][a-z]+ +Año: $anio" "$dir/diaria.txt" ||
  fail "the PDF does not show the period: $(grep -F Periodicidad "$dir/diaria.txt")"

# A monthly one of a past month at the setting global.iva=0, paid by card.
echo "global.iva=0" >>"$prog/zorbel.ini"
emitir mensual A2 --global 04 --meses 2 --año "$anio" --forma 04 \
  "XAXX010101000/7001;1;1000/7002;1;250.50"
tiene mensual "<cfdi:InformacionGlobal Periodicidad=\"04\" Meses=\"02\" Año=\"$anio\"/>" \
  'FormaPago="04"' 'TasaOCuota="0.000000"' 'Total="1250.5'
grep -qE "Periodicidad: 04 Mensual +Meses: 02 Febrero" "$dir/mensual.txt" ||
  fail "the monthly PDF does not show its period"

# A bad setting is said before anything is stored.
echo "global.iva=15" >>"$prog/zorbel.ini"
rc=0
out=$(zorbel --global 01 "XAXX010101000/8001;1;10" 2>"$dir/err") || rc=$?
[ $rc -eq 1 ] || fail "a bad global.iva exited $rc: $out"
grep -qF 'El ajuste global.iva (el IVA de las notas de la factura global) vale "15"' <<<"$out" ||
  fail "a bad global.iva is not named: $out"

# A note that mixes rates, food at 0 % and other goods at 16 %: one segment
# per rate with the note's number ("5003|0", "5003|16"), one concept each;
# the exempt note and the note at the setting's rate beside it. Validated,
# printed and posted.
sed -i '/^global.iva=/d' "$prog/zorbel.ini"
emitir mixta A3 --global 01 "XAXX010101000/5001;1;431.03/5003|0;1;150/5003|16;1;86.21/5004|exento;1;50"
tiene mixta 'NoIdentificacion="5003" Cantidad="1" ClaveUnidad="ACT" Descripcion="Venta" ValorUnitario="150"' \
  'NoIdentificacion="5003" Cantidad="1" ClaveUnidad="ACT" Descripcion="Venta" ValorUnitario="86.21"' \
  'TasaOCuota="0.000000"' 'TipoFactor="Exento"' \
  '<cfdi:Traslado Base="517.24" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="82.75"/>' \
  'Total="799.99"'
[ "$(grep -c "5003" "$dir/mixta.txt")" -ge 2 ] || fail "the PDF does not print both parts of note 5003"
rc=0
out=$(zorbel --global 01 "XAXX010101000/5003|15;1;150" 2>"$dir/err") || rc=$?
[ $rc -eq 2 ] || fail "a note with a bad IVA exited $rc: $out"
grep -qF 'La nota 1 (5003) lleva el IVA "15"' "$dir/err" || fail "the bad IVA is not named: $(cat "$dir/err")"

auditar "$motor"
echo "global invoice black-box runs ($motor): passed"
