#!/usr/bin/env bash
# Cancellation: the demo's invoice cancelled with motive 02 through the
# local PAC (the request signed, the acknowledgement kept), `estado` says
# Cancelado, its PDF carries CANCELADA, its postings are reversed and
# `auditar` is clean; motive 01 with a replacement issued by `zorbel
# --sustituye`; the receiver's answer each way (accepted, rejected, term
# expired) finished by `pendientes --completar`; bad calls and a hostile
# PAC's acknowledgement refused with nothing changed.
#   cancelacion_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

venta="XOJI740919U48/P001;2;150.50/P002;1;99"
base() { echo "$prog/Facturas/EKU9003173C9 - $1"; }
# estado_bd FOLIO: where the cancellation of A<n> stands in the database.
estado_bd() {
  q "SELECT COALESCE(c.estado, 'vigente') FROM facturas f
     LEFT JOIN facturas_cancelacion c ON c.idfactura = f.idfactura
     WHERE f.serie = 'A' AND f.numfactura = ${1#A}"
}
# cancelar EXPECTED_RC ARGS...: runs `zorbel-admin cancelar`, keeps its
# output in $out and $err.
cancelar() {
  local esperado=$1 rc=0
  shift
  out=$(admin cancelar "$@" 2>"$dir/err") || rc=$?
  err=$(cat "$dir/err")
  [ $rc -eq "$esperado" ] || fail "cancelar $* exited $rc, not $esperado: $out $err"
}

emitir uno A1 "$venta"
timbres=$(admin timbres saldo)

# Bad calls and refusals: nothing is sent, nothing changes.
rc=0
admin cancelar A1 --motivo 05 >/dev/null 2>&1 || rc=$?
[ $rc -eq 2 ] || fail "motive 05 exited $rc"
cancelar 1 A99 --motivo 02
grep -qF "no existe la factura A99" <<<"$err" || fail "an unknown folio: $err"
cancelar 1 A1 --motivo 01
grep -qF "El motivo 01 necesita la factura que sustituye a la A1: indíquela con --sustituye FOLIO." \
  <<<"$err" || fail "motive 01 without a replacement: $err"
cancelar 1 A1 --motivo 02 --sustituye A1
grep -qF "La factura que sustituye solo se indica con el motivo 01." <<<"$err" ||
  fail "a replacement with motive 02: $err"
[ "$(estado_bd A1)" = vigente ] || fail "a refusal changed the invoice"
[ ! -e "$(base A1)__Cancelacion.xml" ] || fail "a refused cancellation left a request"

# Motive 02: cancelled at once (the local PAC follows the SAT's rules: a
# total up to 1,000.00 needs no acceptance).
cancelar 0 A1 --motivo 02
[ "$out" = "A1 cancelada" ] || fail "cancelar A1 printed: $out"
grep -qF "La factura A1 quedó cancelada (Cancelado sin aceptación); sus asientos se revirtieron." \
  <<<"$err" || fail "cancelar A1 said: $err"
grep -qF 'Motivo="02"' "$(base A1)__Cancelacion.xml" || fail "the request is not kept"
if command -v xmlsec1 >/dev/null; then
  xmlsec1 --verify --pubkey-cert-der "$(ls "$prog"/Cert/*.cer | head -n 1)" \
    "$(base A1)__Cancelacion.xml" >/dev/null 2>&1 ||
    fail "xmlsec1 does not verify the request with the company's certificate"
fi
grep -qF '<EstatusUUID>201</EstatusUUID>' "$(base A1)__Acuse.xml" || fail "the acuse is not kept"
grep -qF 'Id="SelloSAT"' "$(base A1)__Acuse.xml" || fail "the acuse lost its seal"
[ "$(estado_bd A1)" = cancelada ] || fail "A1 is not recorded cancelled"
[ "$(admin timbres saldo)" = "$timbres" ] || fail "the stamp was given back"
rc=0
admin estado A1 >"$dir/estado" 2>&1 || rc=$?
[ $rc -eq 5 ] || fail "estado A1 exited $rc: $(cat "$dir/estado")"
grep -qx "Estado: Cancelado" "$dir/estado" || fail "estado A1: $(cat "$dir/estado")"
grep -qx "EstatusCancelacion: Cancelado sin aceptación" "$dir/estado" ||
  fail "estado A1: $(cat "$dir/estado")"
rc=0
admin estado "$(base A1)__Timbrado.xml" >"$dir/estado" 2>&1 || rc=$?
[ $rc -eq 5 ] || fail "estado of A1's file exited $rc: $(cat "$dir/estado")"
cancelar 1 A1 --motivo 02
grep -qF "La factura A1 ya está cancelada." <<<"$err" || fail "a second cancellation: $err"

# The books: every posting of A1 reversed once.
id=$(q "SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = 1")
[ "$(q "SELECT COUNT(*) FROM contabilidad WHERE documento = 'CanFac' AND iddocumento = $id")" = \
  "$(q "SELECT COUNT(*) FROM contabilidad WHERE documento = 'Fac' AND iddocumento = $id")" ] ||
  fail "the postings of A1 are not reversed"

# The PDF printed again carries the mark.
admin pdf "$(base A1)__Timbrado.xml" "$dir/a1.pdf" --factura "$id" >/dev/null 2>&1 ||
  fail "pdf of A1"
pdftotext -layout "$dir/a1.pdf" "$dir/a1.txt"
grep -qF "CANCELADA" "$dir/a1.txt" || fail "the PDF of A1 does not say CANCELADA"
grep -qE "Cancelada el [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}" "$dir/a1.txt" ||
  fail "the PDF of A1 does not say when it was cancelled"

# Motive 01: the replacement is issued first, related to the invoice it
# replaces (04), for the same customer; then the replaced one is cancelled
# naming it.
emitir original A2 "$venta"
uuid2=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = 2")
for caso in "A99|no existe la factura A99" "A1|la factura A1 ya está cancelada"; do
  rc=0
  out=$(zorbel --sustituye "${caso%%|*}" "$venta" 2>"$dir/err") || rc=$?
  [ $rc -eq 1 ] || fail "--sustituye ${caso%%|*} exited $rc: $out"
  grep -qF "${caso#*|}" <<<"$out" || fail "--sustituye ${caso%%|*}: $out"
done
rc=0
out=$(zorbel --sustituye A2 --global 01 "XAXX010101000/5001;1;100" 2>"$dir/err") || rc=$?
[ $rc -eq 1 ] || fail "a replacement for another customer exited $rc: $out"
grep -qF -- "--sustituye A2: la factura A2 es de otro cliente (XOJI740919U48)" <<<"$out" ||
  fail "a replacement for another customer: $out"
emitir sustituta A3 --sustituye A2 "$venta"
tiene sustituta "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"$uuid2\"/>"
[ "$(q "SELECT tienecfdirel || ' ' || (SELECT cvetiporelacion FROM cat_tiporelacion r \
  WHERE r.idcattiporelacion = f.idcattiporelacion) || ' ' || idfacturaoriginal \
  FROM facturas f WHERE serie = 'A' AND numfactura = 3")" = \
  "1 04 $(q "SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = 2")" ] ||
  fail "the record of A3 does not say whom it replaces"
cancelar 1 A3 --motivo 01 --sustituye A2
grep -qF "La factura sustituta A2 no se relaciona con la A3" <<<"$err" ||
  fail "a replacement that does not relate: $err"
cancelar 0 A2 --motivo 01 --sustituye A3
uuid3=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = 3")
grep -qF "Motivo=\"01\" FolioSustitucion=\"$uuid3\"" "$(base A2)__Cancelacion.xml" ||
  fail "the request of A2 does not name its replacement"
[ "$(q "SELECT c.uuidsustitucion FROM facturas_cancelacion c
       JOIN facturas f ON f.idfactura = c.idfactura WHERE serie = 'A' AND numfactura = 2")" = \
  "$uuid3" ] ||
  fail "the record of A2 does not name its replacement"
# Printed again, A2 names the CFDI that replaced it, with its folio; A3
# names the one it replaces with its folio too.
id2=$(q "SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = 2")
admin pdf "$(base A2)__Timbrado.xml" "$dir/a2.pdf" --factura "$id2" >/dev/null 2>&1 ||
  fail "pdf of A2"
grep -qF "CANCELADA Y SUSTITUIDA POR EL CFDI $uuid3 (folio A3)" \
  <<<"$(pdftotext -layout "$dir/a2.pdf" -)" || fail "the PDF of A2 does not name its replacement"
admin pdf "$(base A3)__Timbrado.xml" "$dir/a3.pdf" >/dev/null 2>&1 || fail "pdf of A3"
grep -qF "$uuid2 (folio A2)" <<<"$(pdftotext -layout "$dir/a3.pdf" -)" ||
  fail "the PDF of A3 does not show the folio of the CFDI it replaces"

# The receiver's answer, each way: in process, then finished by
# `pendientes --completar`.
n=3
for caso in "aceptada 0 cancelada Cancelado con aceptación" \
  "rechazada 1 rechazada Solicitud rechazada" "plazo 0 cancelada Plazo vencido"; do
  read -r modo rc_fin fin estatus <<<"$caso"
  arrancar_pac --cancelacion "$modo"
  n=$((n + 1))
  emitir "$modo" "A$n" "$venta"
  cancelar 3 "A$n" --motivo 03
  [ "$out" = "A$n en proceso" ] || fail "$modo: cancelar printed $out"
  grep -qF "espera la respuesta del receptor (En proceso)" <<<"$err" || fail "$modo: $err"
  grep -qF "pendientes --completar A$n" <<<"$err" || fail "$modo: how to go on is not said: $err"
  admin pendientes | grep -qE "^A$n cancelacion [0-9A-F-]{36}$" ||
    fail "$modo: pendientes does not list A$n: $(admin pendientes)"
  [ -z "$(q "SELECT 1 FROM contabilidad WHERE documento = 'CanFac' AND iddocumento = \
    (SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = $n)")" ] ||
    fail "$modo: postings reversed before the cancellation"
  rc=0
  out=$(admin pendientes --completar "A$n" 2>"$dir/err") || rc=$?
  [ $rc -eq "$rc_fin" ] || fail "$modo: completar exited $rc: $out $(cat "$dir/err")"
  [ "$out" = "A$n $fin" ] || fail "$modo: completar printed $out"
  [ "$(estado_bd "A$n")" = "$fin" ] || fail "$modo: recorded $(estado_bd "A$n")"
  rc=0
  admin estado "A$n" >"$dir/estado" 2>&1 || rc=$?
  grep -qx "EstatusCancelacion: $estatus" "$dir/estado" || fail "$modo: $(cat "$dir/estado")"
  ! admin pendientes | grep -q "^A$n " || fail "$modo: A$n is still pending"
done

# A hostile PAC's answer is not the SAT's acknowledgement, but the request
# went out: it is taken as no answer and the status service tells. The
# local PAC did cancel these, so the books say so too, without the
# hostile answer; with the PAC mended, `pendientes --completar` gets the
# acknowledgement (a repeat: 202).
for caso in "acuse-sin-sello no trae el sello del SAT" \
  "acuse-alterado no corresponde a su contenido" \
  "acuse-otro-uuid responde por folios que no se pidieron"; do
  read -r falla texto <<<"$caso"
  arrancar_pac --falla "$falla"
  n=$((n + 1))
  emitir "$falla" "A$n" "$venta"
  cancelar 0 "A$n" --motivo 02
  grep -qF "$texto" <<<"$err" || fail "$falla: $err"
  grep -qF "no es un acuse válido del SAT" <<<"$err" || fail "$falla: $err"
  grep -qF "quedó cancelada en el SAT y sus asientos se revirtieron, pero sin su acuse" <<<"$err" ||
    fail "$falla: $err"
  [ "$(estado_bd "A$n")" = cancelada ] || fail "$falla: recorded $(estado_bd "A$n")"
  [ ! -e "$(base "A$n")__Acuse.xml" ] || fail "$falla: the acuse was kept"
  arrancar_pac
  out=$(admin pendientes --completar "A$n" 2>"$dir/err") || fail "$falla: completar: $out"
  grep -qF "El acuse de la cancelación de la factura A$n quedó guardado." "$dir/err" ||
    fail "$falla: completar said $(cat "$dir/err")"
  grep -qF '<EstatusUUID>202</EstatusUUID>' "$(base "A$n")__Acuse.xml" ||
    fail "$falla: the acknowledgement was not asked again"
done

# A forged acknowledgement (its digest matches, its SignatureValue is any
# text) for a request the SAT never got: its signature does not verify with
# the local PAC's key it names, so it is no answer; the SAT shows the
# invoice in force with no request, and so it is recorded.
arrancar_pac --falla acuse-falso
n=$((n + 1))
emitir falso "A$n" "$venta"
cancelar 1 "A$n" --motivo 02
[ "$out" = "A$n vigente" ] || fail "a forged acknowledgement: cancelar printed $out"
grep -qF "La firma del sello del acuse de cancelación (SignatureValue) no es válida" <<<"$err" ||
  fail "a forged acknowledgement: $err"
grep -qF "El SAT no tiene la solicitud de cancelación de la factura A$n" <<<"$err" ||
  fail "a forged acknowledgement: $err"
! grep -qF "espera la respuesta del receptor" <<<"$err" || fail "a forged acknowledgement: $err"
[ "$(estado_bd "A$n")" = vigente ] || fail "a forged acknowledgement: recorded $(estado_bd "A$n")"
[ ! -e "$(base "A$n")__Acuse.xml" ] || fail "a forged acknowledgement was kept"
arrancar_pac

# One kept before its signature was checked, with the SAT showing no
# request: `--completar` says so (nobody is waited for) and `--descartar`
# puts the invoice back in force, with a warning.
id=$(q "SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = $n")
q "UPDATE facturas_cancelacion SET estado = 'en proceso', motivo = '02',
   acuse = '<CancelaCFDResponse/>' WHERE idfactura = $id"
rc=0
out=$(admin pendientes --completar "A$n" 2>"$dir/err") || rc=$?
[ $rc -eq 3 ] && [ "$out" = "A$n en proceso" ] || fail "a stuck request: completar exited $rc: $out"
grep -qF "El SAT no muestra ninguna solicitud de cancelación de la factura A$n" "$dir/err" ||
  fail "a stuck request: $(cat "$dir/err")"
! grep -qF "espera la respuesta del receptor" "$dir/err" || fail "a stuck request: $(cat "$dir/err")"
out=$(admin pendientes --descartar "A$n" 2>"$dir/err") || fail "--descartar A$n: $out $(cat "$dir/err")"
[ "$out" = "A$n vigente" ] || fail "--descartar A$n printed $out"
grep -qF "Aviso: se descartó la solicitud de cancelación de la factura A$n" "$dir/err" ||
  fail "--descartar A$n said $(cat "$dir/err")"
[ "$(estado_bd "A$n")" = vigente ] || fail "--descartar A$n: recorded $(estado_bd "A$n")"
! admin pendientes | grep -q "^A$n " || fail "A$n is still pending"

# The books and the SAT disagree: `estado` says both.
q "UPDATE facturas_cancelacion SET estado = 'cancelada' WHERE idfactura = $id"
rc=0
admin estado "A$n" >"$dir/estado" 2>"$dir/err" || rc=$?
[ $rc -eq 0 ] && grep -qx "Estado: Vigente" "$dir/estado" &&
  grep -qx "En los libros: cancelada" "$dir/estado" || fail "estado A$n: $(cat "$dir/estado")"
grep -qF "los libros tienen la factura A$n cancelada, pero el SAT la tiene vigente" "$dir/err" ||
  fail "estado A$n said $(cat "$dir/err")"
q "UPDATE facturas_cancelacion SET estado = 'vigente' WHERE idfactura = $id"

# A cancellation killed after its request reached the PAC: it was recorded
# in process before it left, so `pendientes` lists it, the invoice takes no
# payment nor credit note, and `--completar` learns from the status
# service that the SAT cancelled it (the acknowledgement asked again).
n=$((n + 1))
emitir matado "A$n" "$venta"
uuid=$(q "SELECT uuid FROM facturas WHERE serie = 'A' AND numfactura = $n")
arrancar_pac --retraso 600000
"$prog/zorbel-admin" cancelar "A$n" --motivo 02 </dev/null >/dev/null 2>&1 &
cancelando=$!
for _ in $(seq 1 600); do
  grep -qi "^cancelacion"$'\t'"$uuid"$'\t' "$dir/memoria.txt" 2>/dev/null && break
  sleep 0.05
done
grep -qi "^cancelacion"$'\t'"$uuid"$'\t' "$dir/memoria.txt" || fail "the request never reached the PAC"
kill -9 "$cancelando"
rc=0
wait "$cancelando" 2>/dev/null || rc=$?
[ $rc -eq 137 ] || fail "cancelar ended before it was killed ($rc)"
arrancar_pac
[ "$(estado_bd "A$n")" = "en proceso" ] || fail "killed after sending: recorded $(estado_bd "A$n")"
admin pendientes | grep -qxi "A$n cancelacion $uuid" ||
  fail "killed after sending: pendientes does not list A$n: $(admin pendientes)"
for pedido in "pago --forma 03 A$n:10|pagos" "nota-credito A$n --importe 10|notas de crédito"; do
  rc=0
  read -ra orden <<<"${pedido%%|*}"
  out=$(admin "${orden[@]}" 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "${orden[0]} while cancelling exited $rc: $out"
  grep -qF "La cancelación de la factura A$n está en proceso en el SAT: mientras no se resuelva \
no se le registran ${pedido#*|}" <<<"$out" || fail "${orden[0]} while cancelling: $out"
done
out=$(admin pendientes --completar "A$n" 2>"$dir/err") || fail "completar A$n: $out $(cat "$dir/err")"
[ "$out" = "A$n cancelada" ] || fail "completar A$n printed $out"
[ "$(estado_bd "A$n")" = cancelada ] || fail "completar A$n: recorded $(estado_bd "A$n")"
grep -qF '<EstatusUUID>202</EstatusUUID>' "$(base "A$n")__Acuse.xml" ||
  fail "completar A$n: no acknowledgement kept"
[ "$(q "SELECT COUNT(*) FROM contabilidad WHERE documento = 'CanFac' AND iddocumento = \
  (SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = $n)")" -gt 0 ] ||
  fail "completar A$n: the postings were not reversed"

# The PAC's answer lost after the SAT received the request: the status
# service says it is cancelled, and the acknowledgement is asked again with
# the same signed request (a repeat gets 202), so that it is kept all the
# same.
arrancar_pac --falla acuse-perdido
n=$((n + 1))
emitir perdido "A$n" "$venta"
cancelar 0 "A$n" --motivo 02
grep -qF "El PAC no dio el acuse de la cancelación de la factura A$n (env:Receiver" <<<"$err" ||
  fail "a lost answer: $err"
grep -qF '<EstatusUUID>202</EstatusUUID>' "$(base "A$n")__Acuse.xml" ||
  fail "a lost answer: the acknowledgement was not asked again"
[ -n "$(q "SELECT acuse FROM facturas_cancelacion c JOIN facturas f ON f.idfactura = c.idfactura
           WHERE f.serie = 'A' AND f.numfactura = $n")" ] || fail "a lost answer: no acuse kept"

# A document of another issuer stored under one of our folios (say, brought
# in by hand) is not cancelled with the company's certificate.
n=$((n + 1))
emitir ajena "A$n" "$venta"
q "UPDATE facturas_xml SET xml = REPLACE(xml, 'Rfc=\"EKU9003173C9\"', 'Rfc=\"AAA010101AAA\"')
   WHERE idfactura = (SELECT idfactura FROM facturas WHERE serie = 'A' AND numfactura = $n)"
cancelar 1 "A$n" --motivo 02
grep -qF "fue emitida por otro RFC (AAA010101AAA): no se puede cancelar con el certificado de \
EKU9003173C9." <<<"$err" || fail "another issuer's document: $err"
[ ! -e "$(base "A$n")__Cancelacion.xml" ] || fail "another issuer's document: a request was made"

# An invoice the PAC never stamped is not cancelled: it is discarded.
arrancar_pac --falla http500
n=$((n + 1))
rc=0
zorbel "$venta" >/dev/null 2>&1 || rc=$?
[ $rc -eq 3 ] || fail "the unstamped invoice exited $rc"
cancelar 1 "A$n" --motivo 02
grep -qF "La factura A$n no está timbrada (estado \"sellada\"): no hay nada que cancelar en el SAT. \
Si no llegó a timbrarse, descártela con zorbel-admin pendientes --descartar A$n." <<<"$err" ||
  fail "an unstamped invoice: $err"
admin pendientes --descartar "A$n" >/dev/null 2>&1 || fail "the unstamped invoice is not discarded"
arrancar_pac
rc=0
admin estado "A$n" >/dev/null 2>&1 || rc=$?
[ $rc -eq 1 ] || fail "estado of a discarded invoice exited $rc"

auditar "$motor"
echo "cancellation black-box runs ($motor): passed"
