#!/usr/bin/env bash
# The invoices a real company issues, each stamped by the local PAC,
# printed and posted: a customer of regime 605 with its usual use D01, a
# PPD invoice (form 99), a USD invoice, one invoice with lines at 16 %, 0 %,
# exempt, IEPS, withholdings and discounts, and IVA at 8 % only on a series
# with the border-region stimulus (a credit note following its invoice's
# rate, not its own series'). Every stamped XML passes `zorbel-admin
# validar`, every PDF shows its taxes, `auditar` finds the books balanced.
#   impuestos_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql|odbc
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

cat >"$dir/clientes.csv" <<'CSV'
rfc,nombre,regimen,codigo_postal,tipo_persona,uso_cfdi
AAA010101AAA,CONSULTORIOS DEL NORTE,601,64000,moral,
XAMA620210DQ5,ALBA XKARAJAM MENDEZ,605,01000,fisica,D01
CSV
cat >"$dir/productos.csv" <<'CSV'
clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,ieps,ret_iva,ret_isr
T16,SERVICIO GRAVADO,80111600,E48,100,02,16,,,
T08,VENTA EN FRONTERA,01010101,H87,50,02,8,,,
T00,ALIMENTO BASICO,50221000,H87,30,02,0,,,
TEX,LIBRO,55101500,H87,20,02,exento,,,
TIE,REFRESCO,50202300,H87,10,02,16,8,,
THO,HONORARIOS,80111600,E48,1000,02,16,,10.6667,10
TNO,DONATIVO,84101500,E48,40,01,,,,
CSV
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"
admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 ||
  fail "productos importar: $(cat "$dir/imp")"

# A customer of regime 605 with its usual use D01 and no option.
emitir persona A1 "XAMA620210DQ5/T16;1;100"
tiene persona 'Rfc="XAMA620210DQ5"' 'RegimenFiscalReceptor="605"' 'UsoCFDI="D01"'

# On credit: PPD takes form 99.
emitir credito A2 --metodo PPD "AAA010101AAA/T16;3;100"
tiene credito 'MetodoPago="PPD"' 'FormaPago="99"' 'UsoCFDI="G03"'

# In dollars at the day's rate, the total in words in dollars.
emitir dolares A3 --moneda USD --tipo-cambio 17.2531 "AAA010101AAA/T16;2;100"
tiene dolares 'Moneda="USD"' 'TipoCambio="17.253100"' 'Total="232"'
grep -qF "DOSCIENTOS TREINTA Y DOS DÓLARES 00/100 USD" "$dir/dolares.txt" ||
  fail "the dollar invoice's PDF does not say its total in dollars"

# Every profile in one invoice, with discounts.
emitir mezcla A4 \
  "AAA010101AAA/T16;2;100;20/T00;1;30/TEX;1;20/TIE;3;10;5/THO;1;1000/TNO;1;40"
tiene mezcla 'Descuento="25"' 'TipoFactor="Exento"' 'TasaOCuota="0.000000"' \
  'Impuesto="003"' 'TotalImpuestosRetenidos=' 'ObjetoImp="01"'
# The document's totals tie: SubTotal - Descuento + transfers - withholdings.
python3 - "$dir/mezcla.xml" <<'PY' || fail "the mixed invoice's totals do not tie"
import sys, xml.etree.ElementTree as ET
from decimal import Decimal as D
ns = {"cfdi": "http://www.sat.gob.mx/cfd/4"}
c = ET.parse(sys.argv[1]).getroot()
imp = c.find("cfdi:Impuestos", ns)
t = D(imp.get("TotalImpuestosTrasladados", "0"))
r = D(imp.get("TotalImpuestosRetenidos", "0"))
total = D(c.get("SubTotal")) - D(c.get("Descuento", "0")) + t - r
assert total == D(c.get("Total")), (total, c.get("Total"))
assert sum(D(x.get("Importe")) for x in c.iter("{%s}Concepto" % ns["cfdi"])) == D(c.get("SubTotal"))
PY
# Its cadena is the SAT's own transform's.
xslt="$(dirname "${BASH_SOURCE[0]}")/../../testdata/sat/xslt/cadenaoriginal_4_0.xslt"
if command -v xsltproc >/dev/null && [ -f "$xslt" ]; then
  for nombre in persona credito dolares mezcla; do
    admin cadena "$dir/$nombre.xml" >"$dir/cadena" 2>&1 || fail "cadena $nombre: $(cat "$dir/cadena")"
    xsltproc --nonet "$xslt" "$dir/$nombre.xml" >"$dir/cadena.sat" ||
      fail "xsltproc failed on $nombre"
    [ "$(cat "$dir/cadena")" = "$(cat "$dir/cadena.sat")" ] ||
      fail "the cadena of $nombre is not the SAT's: $(diff "$dir/cadena" "$dir/cadena.sat" | head -5)"
  done
fi
for texto in 'exento' 'Ret.'; do
  grep -qF -- "$texto" "$dir/mezcla.txt" || fail "the mixed invoice's PDF does not show $texto"
done

# IVA at 8 % is the border-region stimulus, which series A has not: refused
# before anything is stored, naming the product and the series; no folio is
# used.
rc=0
out=$(zorbel --metodo PPD "AAA010101AAA/T16;1;100/T08;1;50" 2>"$dir/err") || rc=$?
[ "$rc" = 1 ] || fail "an 8 % line on a plain series exited $rc: $out"
[ "$out" = "Hay errores en los datos: El producto T08 (renglón 2) lleva IVA al 8 %, la tasa del estímulo fiscal de la región fronteriza, y la serie A no tiene el estímulo: emita la factura en una serie que lo tenga (la de un lugar de expedición de la región; zorbel-admin serie modificar SERIE --estimulo-frontera si) o corrija el IVA del producto. " ] ||
  fail "an 8 % line on a plain series said: $out"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 4 ] || fail "a refused 8 % line left something stored"
# Under the stimulus every line at 16 % is issued at 8 %, in the next folio.
admin serie modificar A --estimulo-frontera si >/dev/null || fail "serie modificar A"
emitir frontera A5 --metodo PPD "AAA010101AAA/T16;1;100/T08;1;50"
tiene frontera 'TasaOCuota="0.080000" Importe="12"' 'Total="162"'
! grep -qF 'TasaOCuota="0.160000"' "$dir/frontera.xml" || fail "a line at 16 % under the stimulus"
grep -qF -- '8.00%' "$dir/frontera.txt" || fail "the border invoice's PDF does not show 8.00%"
# A credit note carries its invoice's rate, whatever its own series says:
# 8 % for the border invoice on the plain series NC, 16 % for A2 once NC has
# the stimulus.
out=$(admin nota-credito A5 --importe 10 2>"$dir/err") || fail "note of A5: $out $(cat "$dir/err")"
emitido nota8 NC1 "$out"
tiene nota8 'TasaOCuota="0.080000" Importe="0.8"' 'Total="10.8"'
admin serie modificar NC --estimulo-frontera si >/dev/null || fail "serie modificar NC"
out=$(admin nota-credito A2 --importe 10 2>"$dir/err") || fail "note of A2: $out $(cat "$dir/err")"
emitido nota16 NC2 "$out"
tiene nota16 'TasaOCuota="0.160000" Importe="1.6"' 'Total="11.6"'

auditar "$motor"
echo "taxes black-box runs ($motor): passed"
