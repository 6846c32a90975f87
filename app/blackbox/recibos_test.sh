#!/usr/bin/env bash
# One invoice, one writer, and the chain of its receipts: a payment waits
# for the process that holds its invoice (and gives up, storing nothing,
# when it never lets go); an invoice whose receipt or credit note is still
# unfinished is not cancelled; a receipt with a later one in force is not
# cancelled, but is replaced (`pago --sustituye`: relation 04, the same
# installment and previous balance) and then cancelled with motive 01; a
# replacement is of the kind it replaces. `auditar` stays clean throughout.
#   recibos_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@"

venta="XOJI740919U48/P001;2;150.50/P002;1;99"  # 464.00
id() { q "SELECT idfactura FROM facturas WHERE serie = '${1%%[0-9]*}' AND numfactura = ${1##*[A-Z]}"; }
uuid() { q "SELECT uuid FROM facturas WHERE idfactura = $(id "$1")"; }
# corre EXPECTED_RC ARGS...: zorbel-admin ARGS; its output in $out, $err.
corre() {
  local esperado=$1 rc=0
  shift
  out=$(admin "$@" 2>"$dir/err") || rc=$?
  err=$(cat "$dir/err")
  [ $rc -eq "$esperado" ] || fail "$* exited $rc, not $esperado: $out $err"
}
# recibo ARGS...: a receipt issued; its folio in $folio.
recibo() {
  corre 0 pago "$@"
  folio=$(sed -n 's/^El recibo de pago: \([A-Z]*[0-9]*\) se guardó correctamente. $/\1/p' <<<"$out")
  [ -n "$folio" ] || fail "pago $* printed: $out"
  cp "$prog/Facturas/EKU9003173C9 - ${folio}__Timbrado.xml" "$dir/$folio.xml"
}
# sostener FOLIO SECONDS: another process holds the document for SECONDS.
sostener() {
  local id
  id=$(id "$1")
  if [ "$motor" = sqlite ]; then
    mkdir -p "$prog/zorbel.db.bloqueos"
    flock "$prog/zorbel.db.bloqueos/$id.lock" sh -c 'echo $$ >"$1"; sleep "$2"' - \
      "$prog/zorbel.db.bloqueos/$id.lock" "$2" &
  else
    psql "$ZORBEL_TEST_PG options='-csearch_path=$esquema'" -qtA \
      -c "SELECT pg_advisory_lock(hashtext(current_schema()), $id)" -c "SELECT pg_sleep($2)" \
      >/dev/null &
  fi
  sostenedor=$!
  sleep 0.5
}

for f in A1 A2 A3 A4; do emitir "$f" "$f" --metodo PPD --forma 99 "$venta"; done

# The hold: a payment, a credit note or a replacement of an invoice another
# process holds gives up after bd.tiempo_espera with nothing stored; a
# payment goes on once the invoice is let go.
filas=$(q "SELECT COUNT(*) FROM facturas")
for caso in "No se emitió el recibo de pago: otro proceso|zorbel-admin pago --forma 03 A1:100" \
  "No se emitió la nota de crédito: otro proceso|zorbel-admin nota-credito A1 --importe 10" \
  "--sustituye A1: otro proceso|zorbel --sustituye A1 $venta"; do
  sostener A1 3
  rc=0
  out=$(ZORBEL_BD_TIEMPO_ESPERA=1 TZ=UTC "$prog"/${caso#*|} </dev/null 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "${caso#*|} on a held invoice exited $rc: $out"
  grep -qF -- "${caso%%|*}" <<<"$out" && grep -qF "sigue trabajando con A1" <<<"$out" ||
    fail "${caso#*|} on a held invoice said: $out"
  [ "$(q "SELECT COUNT(*) FROM facturas")" = "$filas" ] || fail "${caso#*|} left something stored"
  wait "$sostenedor"
done
sostener A1 2
inicio=$(date +%s%N)
recibo --forma 03 A1:100
[ $(( ($(date +%s%N) - inicio) / 1000000 )) -ge 1000 ] || fail "the payment did not wait for the hold"
wait "$sostenedor"

# A credit note of A2 or a receipt of A4 left unfinished (the PAC did not
# answer): the invoice is not cancelled, and the document is named.
for caso in "A2|nota-credito A2 --importe 10" "A4|pago --forma 03 A4:50"; do
  factura=${caso%%|*}
  arrancar_pac --falla http500
  corre 3 ${caso#*|}
  pendiente=$(sed -n 's/.*pendientes --completar \([A-Z]*[0-9]*\).*/\1/p' <<<"$out" | head -n 1)
  [ -n "$pendiente" ] || fail "${caso#*|} left nothing pending: $out"
  arrancar_pac
  corre 1 cancelar "$factura" --motivo 02
  grep -qF "La factura $factura no se puede cancelar mientras su" <<<"$err" &&
    grep -qF "$pendiente siga sin terminar" <<<"$err" ||
    fail "cancelling $factura with $pendiente unfinished said: $err"
  [ "$(q "SELECT COUNT(*) FROM facturas_cancelacion WHERE idfactura = $(id "$factura")")" = 0 ] ||
    fail "the refused cancellation left a record"
  corre 0 pendientes --completar "$pendiente"
done

# The chain of A3: the earlier receipt is not cancelled while a later one
# stands; it is replaced, then cancelled with motive 01.
recibo --forma 03 A3:100 && p1=$folio
recibo --forma 03 A3:50 && p2=$folio
corre 1 cancelar "$p1" --motivo 02
grep -qF "El recibo $p1 no se puede cancelar: el recibo $p2 (parcialidad 2 de la factura A3) es posterior y sigue vigente." \
  <<<"$err" || fail "cancelling $p1 before $p2 said: $err"
# A replacement is of its kind, both when issued and when cancelling.
rc=0
out=$(zorbel --sustituye "$p2" "$venta" 2>"$dir/err") || rc=$?
[ $rc -eq 1 ] && grep -qF -- "--sustituye $p2: $p2 es un recibo de pago, y una factura solo sustituye a otra factura" <<<"$out" ||
  fail "an invoice replacing a receipt exited $rc: $out"
corre 1 pago --forma 03 --sustituye A1 A3:10
grep -qF -- "--sustituye A1: A1 es una factura, y un recibo de pago solo sustituye a otro recibo de pago." <<<"$out" ||
  fail "a receipt replacing an invoice said: $out"
corre 1 cancelar "$p2" --motivo 01 --sustituye A1
grep -qF "El A1 es una factura y el $p2 un recibo de pago: un comprobante solo se sustituye con otro de su clase" \
  <<<"$err" || fail "a receipt cancelled for an invoice said: $err"

corre 1 pago --forma 03 --sustituye "$p1" A3:500
grep -qF "es mayor que su saldo de 464.00" <<<"$out" || fail "a replacement beyond the balance said: $out"
recibo --forma 03 --sustituye "$p1" A3:120 && p3=$folio
tiene "$p3" "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"$(uuid "$p1")\"/>" \
  'NumParcialidad="1" ImpSaldoAnt="464.00" ImpPagado="120.00" ImpSaldoInsoluto="344.00"'
auditar "a receipt and its replacement"
corre 1 pago --forma 03 A3:1
grep -qF "El recibo $p1 de la factura A3 está sustituido por el $p3 pero sigue vigente" <<<"$out" ||
  fail "a payment while $p1 is replaced said: $out"
corre 1 pago --forma 03 --sustituye "$p1" A3:100
grep -qF -- "--sustituye $p1: el recibo $p1 ya está sustituido por el $p3." <<<"$out" ||
  fail "a second replacement said: $out"
corre 0 cancelar "$p1" --motivo 01 --sustituye "$p3"
auditar "the replaced receipt cancelled"
recibo --forma 03 A3:10
tiene "$folio" 'NumParcialidad="3" ImpSaldoAnt="294.00" ImpPagado="10.00" ImpSaldoInsoluto="284.00"'
auditar "$motor"
echo "receipts' holds and chain black-box runs ($motor): passed"
