#!/usr/bin/env bash
# A company moved to a server and back: a SQLite database holding every kind
# of document (an invoice, a global one, one in dollars with a withholding,
# a PPD invoice with two payment receipts, a credit note, an invoice
# replaced and cancelled) is copied with `zorbel-admin bd copiar` to
# PostgreSQL (natively or through ODBC) and from there to a fresh SQLite
# file: `auditar`, `saldos`, the stamps balance and every table are the same
# on each side, and the server numbers the next documents after the copied
# ones. A target that holds documents, and one of another schema version,
# are refused with nothing written; books that do not balance arrive as
# they are, and the target's audit says so (exit 8).
#   copia_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR postgresql|odbc
# Needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it the
# script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
destino=$4
if [ -z "${ZORBEL_TEST_PG:-}" ]; then
  echo "ZORBEL_TEST_PG is not set: the copy to $destino is skipped (scripts/pg-test-server start)"
  exit 77
fi
# The source is the SQLite installation of the demo company.
caja_negra "$1" "$2" "$3" sqlite pdftotext
esquemas=()
trap 'for e in "${esquemas[@]}"; do psql "$ZORBEL_TEST_PG" -qtA -c "DROP SCHEMA IF EXISTS $e CASCADE" >/dev/null 2>&1 || true; done; limpiar' EXIT

# conexion SCHEMA: the target's connection text, on the engine under test.
conexion() {
  if [ "$destino" = odbc ]; then
    echo "$(conexion_odbc "$ZORBEL_TEST_PG")ConnSettings={SET search_path TO $1};"
  else
    echo "$ZORBEL_TEST_PG options='-csearch_path=$1'"
  fi
}
nuevo_esquema() {
  local e=zcp_$$_$1
  psql "$ZORBEL_TEST_PG" -qtA -c "CREATE SCHEMA $e" >/dev/null
  esquemas+=("$e")
  echo "$e"
}
qpg() { psql "$ZORBEL_TEST_PG options='-csearch_path=$1'" -qtA -c "$2"; }
if [ "$destino" = odbc ] && [ -z "${ODBCSYSINI:-}" ] && [ -r /etc/odbcinst.ini ]; then
  mkdir -p "$dir/odbc"
  sed 's/^CommLog=.*/CommLog=0/' /etc/odbcinst.ini >"$dir/odbc/odbcinst.ini"
  export ODBCSYSINI=$dir/odbc
fi

venta="XOJI740919U48/P001;2;150.50/P002;1;99"
printf 'clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,ieps,ret_iva,ret_isr\n%s\n' \
  'THO,HONORARIOS,80111600,E48,1000,02,16,,10.6667,10' >"$dir/productos.csv"
admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 || fail "productos importar: $(cat "$dir/imp")"
printf 'rfc,nombre,regimen,codigo_postal,tipo_persona\nAAA010101AAA,CONSULTORIOS DEL NORTE,601,64000,moral\n' \
  >"$dir/clientes.csv"
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"

emitir contado A1 "$venta"
emitir global A2 --global 01 "XAXX010101000/5001;1;431.03/N-7;1;150;20"
emitir dolares A3 --moneda USD --tipo-cambio 17.2531 "AAA010101AAA/THO;1;1000"
emitir credito A4 --metodo PPD --forma 99 "$venta"
out=$(admin pago --forma 03 A4:200 2>"$dir/err") || fail "pago 1: $out $(cat "$dir/err")"
emitido pago1 P1 "$out"
out=$(admin pago --forma 02 A4:264 2>"$dir/err") || fail "pago 2: $out $(cat "$dir/err")"
emitido pago2 P2 "$out"
out=$(admin nota-credito A1 --importe 100 2>"$dir/err") || fail "nota: $out $(cat "$dir/err")"
emitido nota NC1 "$out"
emitir original A5 "$venta"
emitir sustituta A6 --sustituye A5 "$venta"
admin cancelar A5 --motivo 01 --sustituye A6 >"$dir/cancelar" 2>&1 || fail "cancelar: $(cat "$dir/cancelar")"
[ "$(q "SELECT estado FROM facturas_cancelacion")" = cancelada ] || fail "A5 was not cancelled"

# foto NAME: what the books say, as the operator sees it.
foto() {
  { admin auditar; admin saldos; admin timbres saldo; } >"$dir/$1" 2>&1 || fail "$1: $(cat "$dir/$1")"
}
foto origen.txt

# Into an empty schema of the server: created there, every row copied, the
# target's audit clean.
e1=$(nuevo_esquema 1)
out=$(admin bd copiar --a "$destino" "$(conexion "$e1")" 2>"$dir/err") ||
  fail "bd copiar to $destino exited $?: $out $(cat "$dir/err")"
for linea in "esquema: creado" "tabla facturas: 9" "tabla facturas_pagos: 2" \
  "tabla facturas_cancelacion: 1" "auditoria: sin violaciones" "siguiente paso: deje de emitir"; do
  grep -qF "$linea" <<<"$out" || fail "bd copiar does not say \"$linea\": $out"
done
[ "$(qpg "$e1" "SELECT COUNT(*) FROM facturas_xml")" = "$(q "SELECT COUNT(*) FROM facturas_xml")" ] ||
  fail "the XML were not all copied"

# The program pointed at the copy sees the same books.
cp "$prog/zorbel.ini" "$dir/zorbel.ini.sqlite"
apuntar() {
  cp "$dir/zorbel.ini.sqlite" "$prog/zorbel.ini"
  printf '%s\n' "$@" >>"$prog/zorbel.ini"
}
apuntar "bd.motor=$destino" "bd.conexion=$(conexion "$e1")"
foto servidor.txt
diff "$dir/origen.txt" "$dir/servidor.txt" >&2 || fail "auditar, saldos or timbres differ on $destino"

# A target holding documents is refused, nothing written; the source too is
# named when it is the same file.
apuntar
rc=0
out=$(admin bd copiar --a "$destino" "$(conexion "$e1")" 2>"$dir/err") || rc=$?
[ $rc -eq 1 ] || fail "a copy onto documents exited $rc: $out"
grep -qF "ya tiene 9 documentos (facturas, recibos o notas)" "$dir/err" ||
  fail "the refusal does not say why: $(cat "$dir/err")"
[ "$(qpg "$e1" "SELECT COUNT(*) FROM facturas")" = 9 ] || fail "the refused copy wrote"
rc=0
admin bd copiar --a sqlite zorbel.db >/dev/null 2>"$dir/err" || rc=$?
[ $rc -eq 1 ] && grep -qF "la base de destino es la misma de origen" "$dir/err" ||
  fail "a copy onto itself: $rc $(cat "$dir/err")"

# A target at another schema version is refused: it is told to migrate.
e2=$(nuevo_esquema 2)
apuntar "bd.motor=$destino" "bd.conexion=$(conexion "$e2")"
admin bd crear >/dev/null 2>&1 || fail "bd crear on $e2"
qpg "$e2" "DELETE FROM esquema_version WHERE version = (SELECT MAX(version) FROM esquema_version)"
apuntar
rc=0
admin bd copiar --a "$destino" "$(conexion "$e2")" >/dev/null 2>"$dir/err" || rc=$?
[ $rc -eq 1 ] && grep -qF "ejecute zorbel-admin bd migrar en la de destino" "$dir/err" ||
  fail "a target of another version: $rc $(cat "$dir/err")"
[ "$(qpg "$e2" "SELECT COUNT(*) FROM empresas")" = 0 ] || fail "the refused copy wrote"

# Back from the server to a fresh SQLite file: every table as it was.
apuntar "bd.motor=$destino" "bd.conexion=$(conexion "$e1")"
out=$(admin bd copiar --a sqlite vuelta.db 2>"$dir/err") ||
  fail "bd copiar back to sqlite exited $?: $out $(cat "$dir/err")"
[ "$(stat -c %a "$prog/vuelta.db")" = 600 ] || fail "the copy is readable by others"
tablas=$(sqlite3 "$prog/zorbel.db" \
  "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'esquema_version' ORDER BY name")
for t in $tablas; do
  a=$(sqlite3 "$prog/zorbel.db" "SELECT * FROM $t ORDER BY 1")
  b=$(sqlite3 "$prog/vuelta.db" "SELECT * FROM $t ORDER BY 1")
  [ "$a" = "$b" ] || fail "table $t differs after the round trip: $(diff <(echo "$a") <(echo "$b") | head -6)"
done
apuntar "bd.archivo=vuelta.db"
foto vuelta.txt
diff "$dir/origen.txt" "$dir/vuelta.txt" >&2 || fail "auditar, saldos or timbres differ after the round trip"

# The server goes on from the copied numbers: the next invoice is A7, the
# next receipt P3, their ids after the copied ones, and the books stay sound.
apuntar "bd.motor=$destino" "bd.conexion=$(conexion "$e1")"
emitir siguiente A7 --metodo PPD --forma 99 "$venta"
out=$(admin pago --forma 03 A7:464 2>"$dir/err") || fail "pago on the copy: $out $(cat "$dir/err")"
emitido pago3 P3 "$out"
[ "$(qpg "$e1" "SELECT MAX(idfactura) FROM facturas")" = 11 ] || fail "the ids did not continue"
admin auditar >"$dir/aud" 2>&1 || fail "auditar on the copy after issuing: $(cat "$dir/aud")"

# Books that do not balance are copied as they are, and the target's audit
# says so: exit 8, with the source's own findings.
apuntar
sqlite3 "$prog/zorbel.db" "UPDATE contabilidad SET importe = importe + 1 WHERE idcontabilidad = 1"
admin auditar >"$dir/aud.origen" 2>&1 && fail "the broken source audits clean"
rc=0
out=$(admin bd copiar --a sqlite rota.db 2>"$dir/err") || rc=$?
[ $rc -eq 8 ] || fail "a copy whose audit finds violations exited $rc: $out $(cat "$dir/err")"
grep -qF "la copia se hizo, pero la auditoría de la base de destino no salió limpia" "$dir/err" ||
  fail "exit 8 does not say why: $(cat "$dir/err")"
grep -qF "$(grep -v '^auditoria:' "$dir/aud.origen" | head -n 1)" <<<"$out" ||
  fail "the target's audit does not show the source's finding: $out"
echo "ok: copied to $destino and back"
