#!/usr/bin/env bash
# Payments and credit notes: an invoice paid in installments (PPD) gets two
# payment receipts whose balances chain to zero; a third payment is refused
# with nothing stored, as are payments of a PUE invoice, of another
# customer's invoice in the same receipt, or dated before the invoice; a
# credit note lowers a balance. Every receipt and note passes `zorbel-admin
# validar`, its cadena is the SAT's transform's, it prints, and `auditar`
# finds the books and the balances sound.
#   pagos_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

xslt="$(dirname "${BASH_SOURCE[0]}")/../../testdata/sat/xslt/cadenaoriginal_4_0.xslt"

# documento NAME FOLIO COMMAND...: a receipt or note issued by zorbel-admin,
# checked as `emitir` checks an invoice, and its cadena against the SAT's.
documento() {
  local nombre=$1 folio=$2 out
  shift 2
  out=$(admin "$@" 2>"$dir/err") || fail "$nombre exited $?: $out $(cat "$dir/err")"
  emitido "$nombre" "$folio" "$out"
  if command -v xsltproc >/dev/null && [ -f "$xslt" ]; then
    admin cadena "$dir/$nombre.xml" >"$dir/cadena" 2>&1 || fail "cadena $nombre: $(cat "$dir/cadena")"
    xsltproc --nonet "$xslt" "$dir/$nombre.xml" >"$dir/cadena.sat" 2>/dev/null ||
      fail "xsltproc failed on $nombre"
    [ "$(cat "$dir/cadena")" = "$(cat "$dir/cadena.sat")" ] ||
      fail "the cadena of $nombre is not the SAT's: $(diff "$dir/cadena" "$dir/cadena.sat" | head -5)"
  fi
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

# A credit sale: 2 × 150.50 + 99 = 400.00 + IVA 64.00 = 464.00.
emitir credito A1 --metodo PPD --forma 99 "XOJI740919U48/P001;2;150.50/P002;1;99"
admin saldos >"$dir/saldos"
grep -qF "folio: A1" "$dir/saldos" && grep -qF "saldo: 464.00" "$dir/saldos" &&
  grep -qF "siguiente_parcialidad: 1" "$dir/saldos" || fail "saldos before the payments: $(cat "$dir/saldos")"

# Two installments chain to zero; each receipt's taxes are the paid share.
uuid=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = 1")
documento pago1 P1 pago --forma 03 --operacion SPEI123 A1:200
tiene pago1 'TipoDeComprobante="P"' 'SubTotal="0" Moneda="XXX" Total="0"' 'UsoCFDI="CP01"' \
  'ClaveProdServ="84111506" Cantidad="1" ClaveUnidad="ACT" Descripcion="Pago" ValorUnitario="0" Importe="0" ObjetoImp="01"' \
  "IdDocumento=\"$uuid\"" 'MonedaDR="MXN" EquivalenciaDR="1" NumParcialidad="1"' \
  'ImpSaldoAnt="464.00" ImpPagado="200.00" ImpSaldoInsoluto="264.00" ObjetoImpDR="02"' \
  'BaseDR="172.413793" ImpuestoDR="002" TipoFactorDR="Tasa" TasaOCuotaDR="0.160000" ImporteDR="27.586207"' \
  'TotalTrasladosBaseIVA16="172.41" TotalTrasladosImpuestoIVA16="27.59" MontoTotalPagos="200.00"' \
  'FormaDePagoP="03" MonedaP="MXN" TipoCambioP="1" Monto="200.00" NumOperacion="SPEI123"'
grep -qF "264.00" "$dir/pago1.txt" || fail "the receipt's PDF does not show the balance left"
documento pago2 P2 pago --forma 02 --fecha "$(TZ=America/Mexico_City date +%Y-%m-%dT%H:%M:%S)" A1:264
tiene pago2 'NumParcialidad="2"' 'ImpSaldoAnt="264.00" ImpPagado="264.00" ImpSaldoInsoluto="0.00"' \
  'BaseDR="227.586207"' 'ImporteDR="36.413793"'
admin saldos >"$dir/saldos"
! grep -qF "folio: A1" "$dir/saldos" || fail "a paid invoice is still open: $(cat "$dir/saldos")"

# A third payment is refused before anything is stored.
rechazado "a third payment" "El pago de 1.00 a la factura A1 es mayor que su saldo de 0.00." \
  pago --forma 03 A1:1
# A cash sale (PUE) has no receipt; a receipt is of one customer; a payment
# is not older than its invoice; a folio must exist.
emitir contado A2 "XOJI740919U48/P001;1;100"
rechazado "a PUE invoice" "La factura A2 se emitió para pago en una sola exhibición (PUE)" \
  pago --forma 01 A2:10
emitir otro A3 --metodo PPD --forma 99 "MASO451221PM4/P002;1;1000"
emitir tercero A4 --metodo PPD --forma 99 "XOJI740919U48/P002;1;1000"
rechazado "two customers in one receipt" "un recibo de pago es de un solo cliente" \
  pago --forma 03 A4:10 A3:10
rechazado "a payment before its invoice" "es anterior a la de la factura A4" \
  pago --forma 03 --fecha 2020-01-01T12:00:00 A4:10
rechazado "an unknown folio" "No existe la factura A99." pago --forma 03 A99:10
# A bad call is exit 2 with the usage.
rc=0
admin pago --forma 99 A4:10 >/dev/null 2>"$dir/err" || rc=$?
[ $rc -eq 2 ] && grep -qF "uso: zorbel-admin pago" "$dir/err" || fail "pago --forma 99 exited $rc"

# A credit note lowers the balance, and the next receipt starts from it.
uuid4=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = 4")
documento nota NC1 nota-credito A4 --importe 100 --descripcion "Descuento por pronto pago"
tiene nota 'TipoDeComprobante="E"' 'MetodoPago="PUE"' 'FormaPago="15"' 'UsoCFDI="G02"' \
  "<cfdi:CfdiRelacionados TipoRelacion=\"01\"><cfdi:CfdiRelacionado UUID=\"$uuid4\"/>" \
  'Descripcion="Descuento por pronto pago"' 'TasaOCuota="0.160000" Importe="16"' 'Total="116"'
grep -qF "$uuid4" "$dir/nota.txt" || fail "the note's PDF does not show the invoice it credits"
admin saldos XOJI740919U48 >"$dir/saldos"
grep -qF "saldo: 1044.00" "$dir/saldos" && grep -qF "notas_de_credito: 116.00" "$dir/saldos" ||
  fail "the note did not lower the balance: $(cat "$dir/saldos")"
rechazado "a note larger than the balance" \
  "No se emitió la nota de crédito: su total (1160.00) es mayor que el saldo de la factura A4 (1044.00)." \
  nota-credito A4 --importe 1000
documento devolucion NC2 nota-credito A4 --renglones "P002;1;44" --relacion 03
tiene devolucion 'TipoRelacion="03"' 'NoIdentificacion="P002"' 'Total="51.04"'
# A receipt or a note named where an invoice is asked for is called what it is.
rechazado "a note of a receipt" "P1 es un recibo de pago, no una factura: una nota de crédito acredita facturas." \
  nota-credito P1 --importe 10
rechazado "a note of a note" "NC1 es una nota de crédito, no una factura" nota-credito NC1 --importe 10
rechazado "a payment of a receipt" "P2 es un recibo de pago, no una factura: un recibo de pago paga facturas." \
  pago --forma 03 P2:10
documento pago3 P3 pago --forma 03 A4:92.96
tiene pago3 'NumParcialidad="1"' 'ImpSaldoAnt="992.96" ImpPagado="92.96" ImpSaldoInsoluto="900.00"'
# The books: the bank and the IVA collected move with each payment.
[ "$(q "SELECT COUNT(*) FROM contabilidad c JOIN cuentas_contables k ON k.idcuentacontable = c.idcuentacontable WHERE k.numcuenta = '2170-016' AND c.tipomovimiento = 'Abono'")" = 3 ] ||
  fail "the receipts did not move the IVA collected"

# The PAC refuses a receipt: nothing of it is left, its paid documents
# neither. One it may have stamped is kept (exit 3), no other payment of
# the invoice is taken meanwhile, and `pendientes --completar` finishes it.
filas=$(q "SELECT COUNT(*) FROM facturas_pagos")
arrancar_pac --falla emisor
rechazado "a receipt the PAC refuses" "XML mal formado" pago --forma 03 A4:100
[ "$(q "SELECT COUNT(*) FROM facturas_pagos")" = "$filas" ] || fail "a refused receipt left its rows"
arrancar_pac --falla http500
rc=0
out=$(admin pago --forma 03 A4:100 2>"$dir/err") || rc=$?
[ $rc -eq 3 ] && grep -qF "zorbel-admin pendientes --completar P4" <<<"$out" ||
  fail "a receipt without the PAC's answer exited $rc: $out"
rechazado "a payment while another is unfinished" "tiene un recibo de pago o una nota de crédito sin terminar" \
  pago --forma 03 A4:1
arrancar_pac
out=$(admin pendientes --completar P4 2>"$dir/err") || fail "--completar P4: $out $(cat "$dir/err")"
[ "$out" = "P4 terminada" ] || fail "--completar P4 printed: $out"
admin saldos XOJI740919U48 >"$dir/saldos"
grep -qF "saldo: 800.00" "$dir/saldos" && grep -qF "siguiente_parcialidad: 3" "$dir/saldos" ||
  fail "the finished receipt is not in the balance: $(cat "$dir/saldos")"

# An invoice with receipts or credit notes in force is not cancelled (the
# SAT refuses it, 204): they are named by folio and UUID, nothing is sent.
cancelado_no() {
  local folio=$1 texto=$2 out rc=0
  out=$(admin cancelar "$folio" --motivo 02 2>"$dir/err") || rc=$?
  [ $rc -eq 1 ] && [ "$out" = "$folio sin cambios" ] || fail "cancelar $folio exited $rc: $out"
  grep -qF -- "$texto" "$dir/err" || fail "cancelar $folio said: $(cat "$dir/err")"
  [ ! -e "$prog/Facturas/EKU9003173C9 - ${folio}__Cancelacion.xml" ] ||
    fail "cancelar $folio made a request"
}
uuid_de() { q "SELECT uuid FROM facturas WHERE serie = '${1%%[0-9]*}' AND numfactura = ${1##*[A-Z]}"; }
cancelado_no A4 "La factura A4 tiene recibos de pago vigentes: P3 ($(uuid_de P3)), P4 ($(uuid_de P4)). Cancélelos primero."
emitir cuarto A5 --metodo PPD --forma 99 "XOJI740919U48/P002;1;100"
documento nota3 NC3 nota-credito A5 --importe 10
cancelado_no A5 "La factura A5 tiene notas de crédito vigentes que la relacionan: NC3 ($(uuid_de NC3))."

auditar "$motor"
echo "payments and credit notes black-box runs ($motor): passed"
