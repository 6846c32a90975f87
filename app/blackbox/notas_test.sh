#!/usr/bin/env bash
# Credit notes follow the invoice they credit. A note by amount on an
# invoice of fees and freight with their withholdings, milk at 0 % and
# snacks with IEPS is the same note whatever the order of the invoice's
# lines: the amount shared in proportion to the lines' bases, each share
# with its lines' taxes, and postings that follow the shares. A return
# takes only products the invoice sold, what is left of them after its
# returns in force, at the invoice's price and taxes. Every note passes
# `zorbel-admin validar` and `auditar` finds the books sound.
#   notas_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

cat >"$dir/clientes.csv" <<'CSV'
rfc,nombre,regimen,codigo_postal,tipo_persona,uso_cfdi
IIA040805DZ4,INDISTRIA ILUMINADORA DE ALMACENES,601,62661,moral,G03
CSV
productos() {
  cat >"$dir/productos.csv" <<CSV
clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,ieps,ret_iva,ret_isr
THO,HONORARIOS,80111600,E48,5000,02,16,,10.6667,10
TRV,FLETE,78101800,E48,1500,02,16,,4,
LECHE,LECHE,50131700,H87,25,02,$1,,,
BOTANA,BOTANA,50192100,H87,10,02,16,8,,
CSV
  admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 ||
    fail "productos importar: $(cat "$dir/imp")"
}
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"
productos 0

# documento NAME FOLIO COMMAND...: a note issued by zorbel-admin, checked as
# `emitir` checks an invoice.
documento() {
  local nombre=$1 folio=$2 out
  shift 2
  out=$(admin "$@" 2>"$dir/err") || fail "$nombre exited $?: $out $(cat "$dir/err")"
  emitido "$nombre" "$folio" "$out"
}
# rechazado WHAT TEXT COMMAND...: exit 1, the sentence TEXT, nothing stored.
rechazado() {
  local que=$1 texto=$2 antes out rc=0
  shift 2
  antes=$(q "SELECT COUNT(*) FROM facturas")
  out=$(admin "$@" 2>"$dir/err") || rc=$?
  [ $rc -eq 1 ] || fail "$que exited $rc: $out $(cat "$dir/err")"
  grep -qF -- "$texto" <<<"$out" || fail "$que does not say \"$texto\": $out"
  [ "$(q "SELECT COUNT(*) FROM facturas")" = "$antes" ] || fail "$que left something stored"
}
# impuestos NAME: the note's figures and the summary of its taxes.
impuestos() {
  python3 - "$dir/$1.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"cfdi": "http://www.sat.gob.mx/cfd/4"}
c = ET.parse(sys.argv[1]).getroot()
print("SubTotal", c.get("SubTotal"), "Total", c.get("Total"))
imp = c.find("cfdi:Impuestos", ns)
print("Retenidos", imp.get("TotalImpuestosRetenidos"), "Trasladados", imp.get("TotalImpuestosTrasladados"))
for e in imp.iter():
    if e.tag.endswith("}Retencion") or e.tag.endswith("}Traslado"):
        print(e.tag.split("}")[1], *(f"{k}={v}" for k, v in sorted(e.attrib.items())))
PY
}
# asientos FOLIO: the postings of a note, as account, kind and amount.
asientos() {
  q "SELECT k.numcuenta, c.tipomovimiento, CAST(c.importe AS NUMERIC(19,2)) FROM contabilidad c
     JOIN cuentas_contables k ON k.idcuentacontable = c.idcuentacontable
     JOIN facturas f ON f.idfactura = c.iddocumento
     WHERE f.serie = 'NC' AND f.numfactura = ${1#NC} ORDER BY 1, 2, 3"
}

# The same sale in two line orders, each credited 1,000.00 before taxes.
lineas="THO;1;5000/TRV;1;1500/LECHE;4;25/BOTANA;5;10"
emitir venta A1 "IIA040805DZ4/$lineas"
emitir al_reves A2 "IIA040805DZ4/BOTANA;5;10/LECHE;4;25/TRV;1;1500/THO;1;5000"
documento nota1 NC1 nota-credito A1 --importe 1000
documento nota2 NC2 nota-credito A2 --importe 1000
impuestos nota1 >"$dir/nota1.imp"
impuestos nota2 >"$dir/nota2.imp"
diff "$dir/nota1.imp" "$dir/nota2.imp" >&2 || fail "the note depends on the order of the invoice's lines"
# 1000 over the bases 5000, 1500, 100 and 50: 751.88, 225.56, 15.04, 7.52.
# ISR only on the fees' share, IEPS only on the snacks', IVA at 0 % on the
# milk's.
for t in "SubTotal 1000 Total 993.88" "Retenidos 164.41 Trasladados 158.29" \
  "Retencion Importe=75.19 Impuesto=001" "Retencion Importe=89.22 Impuesto=002" \
  "Traslado Base=985.56 Importe=157.69 Impuesto=002 TasaOCuota=0.160000 TipoFactor=Tasa" \
  "Traslado Base=15.04 Importe=0 Impuesto=002 TasaOCuota=0.000000 TipoFactor=Tasa" \
  "Traslado Base=7.52 Importe=0.6 Impuesto=003 TasaOCuota=0.080000 TipoFactor=Tasa"; do
  grep -qxF "$t" "$dir/nota1.imp" || fail "the note lacks \"$t\": $(cat "$dir/nota1.imp")"
done
tiene nota1 'Descripcion="Bonificación de la factura A1" ValorUnitario="751.88"'
# Printed as an invoice is, and the same printed again with --factura NC1:
# its codes with their names, the related invoice's folio beside its UUID.
admin pdf "$prog/Facturas/EKU9003173C9 - NC1__Timbrado.xml" "$dir/nc1.pdf" --factura NC1 \
  >"$dir/out" 2>&1 || fail "pdf --factura NC1: $(cat "$dir/out")"
pdftotext -layout "$dir/nc1.pdf" "$dir/nc1-reimpresa.txt"
uuid_a1=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = 1")
for t in "Régimen fiscal: 601 General de Ley Personas Morales" \
  "Uso CFDI: G02 Devoluciones, descuentos o bonificaciones" \
  "Tipo de relación: 01 Nota de crédito de los documentos relacionados" "$uuid_a1 (folio A1)"; do
  for impreso in nota1 nc1-reimpresa; do
    grep -qF -- "$t" "$dir/$impreso.txt" || fail "the PDF $impreso does not show $t"
  done
done
# The postings follow the shares: the same in both orders, balanced.
[ "$(asientos NC1)" = "$(asientos NC2)" ] ||
  fail "the notes' postings differ: $(diff <(asientos NC1) <(asientos NC2))"
for n in 1 2; do
  [ "$(q "SELECT CASE WHEN ABS(SUM(CASE WHEN c.tipomovimiento = 'Cargo' THEN c.importe
          ELSE -c.importe END)) < 0.005 THEN 'cuadra' END FROM contabilidad c
          JOIN facturas f ON f.idfactura = c.iddocumento
          WHERE f.serie = 'NC' AND f.numfactura = $n")" = cuadra ] ||
    fail "the postings of NC$n do not balance: $(asientos NC$n)"
done
asientos NC1 | grep -q "|75.19$" || fail "the ISR withheld of the fees' share is not posted: $(asientos NC1)"

# A return: products of the invoice only, no more than it sold less its
# returns in force, at its price or lower, with the taxes it sold them at
# (milk at 0 % although it is at 16 % now).
emitir leche A3 "IIA040805DZ4/LECHE;10;25"
productos 16
rechazado "a product the invoice did not sell" \
  "El renglón 1 (BOTANA) no es un producto de la factura A3: una devolución solo acredita lo que la factura vendió." \
  nota-credito A3 --renglones "BOTANA;1;10" --relacion 03
documento devolucion NC3 nota-credito A3 --renglones "LECHE;4" --relacion 03
tiene devolucion 'TipoRelacion="03"' 'NoIdentificacion="LECHE" Cantidad="4"' 'ValorUnitario="25"' \
  'TasaOCuota="0.000000"' 'Total="100"'
rechazado "more than is left" \
  "El renglón 1 (LECHE) acredita 7, más de lo que queda por acreditar de la factura A3: vendió 10, sus devoluciones anteriores acreditaron 4, quedan 6." \
  nota-credito A3 --renglones "LECHE;7;25" --relacion 03
rechazado "a higher price" \
  "El renglón 1 (LECHE) lo acredita a 30, más que el precio de 25 al que la factura A3 lo vendió." \
  nota-credito A3 --renglones "LECHE;1;30" --relacion 03
# A cancelled return gives its products back to what is left.
admin cancelar NC3 --motivo 02 >/dev/null 2>"$dir/err" || fail "cancelar NC3: $(cat "$dir/err")"
grep -qF "La nota de crédito NC3 quedó cancelada (" "$dir/err" || fail "cancelar NC3 said: $(cat "$dir/err")"
out=$(admin cancelar NC3 --motivo 02 2>&1) && fail "NC3 was cancelled twice: $out"
grep -qF "La nota de crédito NC3 ya está cancelada." <<<"$out" || fail "cancelar NC3 again said: $out"
documento devolucion2 NC4 nota-credito A3 --renglones "LECHE;10;20" --relacion 03
tiene devolucion2 'Cantidad="10"' 'ValorUnitario="20"' 'Total="200"'

auditar notas
