#!/usr/bin/env bash
# An invoice in dollars paid in two installments at another exchange rate:
# each receipt credits the customer and moves the IVA at the invoice's rate,
# the bank gets what was received at the payment's, and the difference goes
# to exchange gain; once paid, the customer and both IVA accounts are back
# at zero and `auditar` is clean. Cancelling the second receipt takes its
# difference back with the rest of its postings; a credit note in dollars
# is posted at its invoice's rate, and the payment of the rest closes it.
#   cambiaria_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

# cuenta MAJOR DETAIL: the balance (debits less credits) of an account.
cuenta() {
  q "SELECT COALESCE(SUM(CASE WHEN c.tipomovimiento = 'Cargo' THEN c.importe ELSE -c.importe END), 0)
     FROM contabilidad c JOIN cuentas_contables k ON k.idcuentacontable = c.idcuentacontable
     WHERE k.nomctamayorfijo = '$1' AND k.nomcuentafijo = '$2' AND k.esctamayor = 0" |
    awk '{ printf "%.2f", $1 }'
}
es() { [ "$(cuenta "$1" "$2")" = "$3" ] || fail "$4: $1 $2 is $(cuenta "$1" "$2"), not $3"; }

# 700 USD + IVA 112 = 812 USD at 17.50: 14,210.00 pesos to the customer,
# 1,960.00 of IVA por cobrar.
emitir dolares A1 --moneda USD --tipo-cambio 17.50 --metodo PPD --forma 99 \
  "XOJI740919U48/P002;7;100"
tiene dolares 'Moneda="USD" TipoCambio="17.500000" Total="812"'
es CLIENTES 001 14210.00 "the invoice"
es "IVA POR COBRAR" 16 -1960.00 "the invoice"

# Two installments of 406 USD at 18.00: 7,308.00 each to the bank, 7,105.00
# from the customer, 203.00 of exchange gain each.
for n in 1 2; do
  out=$(admin pago --forma 03 --moneda USD --tipo-cambio 18.00 A1:406 2>"$dir/err") ||
    fail "pago $n exited $?: $out $(cat "$dir/err")"
  emitido "pago$n" "P$n" "$out"
  tiene "pago$n" 'MonedaP="USD" TipoCambioP="18"' 'ImpPagado="406.00"'
done
es CLIENTES 001 0.00 "paid at another rate"
es "IVA POR COBRAR" 16 0.00 "paid at another rate"
es "IVA COBRADO" 16 -1960.00 "paid at another rate"
es BANCOS 001 14616.00 "paid at another rate"
es "UTILIDAD CAMBIARIA" 001 -406.00 "paid at another rate"
es "PERDIDA CAMBIARIA" 001 0.00 "paid at another rate"
admin auditar >"$dir/auditar" 2>&1 || fail "auditar after the payments: $(cat "$dir/auditar")"

# The second receipt cancelled: its postings, the gain too, go back.
out=$(admin cancelar P2 --motivo 02 2>&1) || fail "cancelar P2 exited $?: $out"
# Named by its kind, not as an invoice.
grep -qF "El recibo de pago P2 quedó cancelado (" <<<"$out" || fail "cancelar P2 said: $out"
es CLIENTES 001 7105.00 "the second receipt cancelled"
es "UTILIDAD CAMBIARIA" 001 -203.00 "the second receipt cancelled"
es "IVA POR COBRAR" 16 -980.00 "the second receipt cancelled"
admin auditar >"$dir/auditar" 2>&1 || fail "auditar after the cancellation: $(cat "$dir/auditar")"

# Paid again in pesos at 17.00: 6,902.00 to the bank, a loss of 203.00.
out=$(admin pago --forma 03 --tipo-cambio 17.00 A1:406 2>"$dir/err") ||
  fail "pago in pesos exited $?: $out $(cat "$dir/err")"
emitido pago3 P3 "$out"
tiene pago3 'MonedaP="MXN"' 'Monto="6902.00"'
es CLIENTES 001 0.00 "paid again in pesos"
es "IVA POR COBRAR" 16 0.00 "paid again in pesos"
es "PERDIDA CAMBIARIA" 001 203.00 "paid again in pesos"
admin auditar >"$dir/auditar" 2>&1 || fail "auditar at the end: $(cat "$dir/auditar")"

# A credit note in dollars is posted at its invoice's rate: 100 USD + IVA off
# A2 (the same 812 USD at 17.50) leaves 12,180.00 pesos on the customer for
# the 696 USD that the payment at 18.00 (12,528.00 pesos) settles.
emitir dolares2 A2 --moneda USD --tipo-cambio 17.50 --metodo PPD --forma 99 \
  "XOJI740919U48/P002;7;100"
out=$(admin nota-credito A2 --importe 100 2>"$dir/err") ||
  fail "nota-credito exited $?: $out $(cat "$dir/err")"
emitido nota NC1 "$out"
tiene nota 'Moneda="USD"' 'TipoCambio="17.500000"' 'Total="116'
es CLIENTES 001 12180.00 "the credit note"
out=$(admin pago --forma 03 --moneda USD --tipo-cambio 18.00 A2:696 2>"$dir/err") ||
  fail "pago of A2 exited $?: $out $(cat "$dir/err")"
emitido pago4 P4 "$out"
es CLIENTES 001 0.00 "the credit note and the payment"
es "IVA POR COBRAR" 16 0.00 "the credit note and the payment"
es "UTILIDAD CAMBIARIA" 001 -551.00 "the credit note and the payment"  # 203.00 of P1 and 348.00
admin auditar >"$dir/auditar" 2>&1 || fail "auditar after the note: $(cat "$dir/auditar")"

# The customer moved to another account after its invoice: nothing of A3 is
# on the new one, so the payment credits it what the bank got and tells no
# exchange difference.
emitir dolares3 A3 --moneda USD --tipo-cambio 17.50 --metodo PPD --forma 99 \
  "XOJI740919U48/P002;7;100"
q "INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor,
   posicion) VALUES ('1105-002', 'CLIENTES EXTRANJEROS', 'CLIENTES', '002', 0, 2)"
q "UPDATE clientes SET idcuentacontable = (SELECT idcuentacontable FROM cuentas_contables
   WHERE numcuenta = '1105-002') WHERE rfc = 'XOJI740919U48'"
out=$(admin pago --forma 03 --moneda USD --tipo-cambio 18.00 A3:812 2>"$dir/err") ||
  fail "pago of A3 exited $?: $out $(cat "$dir/err")"
emitido pago5 P5 "$out"
es CLIENTES 002 -14616.00 "a customer moved to another account"
es "UTILIDAD CAMBIARIA" 001 -551.00 "a customer moved to another account"
echo "ok ($motor)"
