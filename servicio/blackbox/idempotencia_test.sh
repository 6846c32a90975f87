#!/usr/bin/env bash
# A retried Idempotency-Key never issues twice: after the service was
# stopped and started again (the stored answer, marked as replayed); while
# the first request is still at a slow PAC (the retry waits for it, or past
# bd.tiempo_espera gets 409 en_curso; never a second document); and when the client gave up
# waiting (curl --max-time) and sent it again, also through a restart.
#   idempotencia_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql ZORBEL_SERVICIO SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/servicio_comun.sh"

venta='{"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"2","precio":"150.50"},{"clave":"P002","cantidad":1,"precio":99}]}'
documentos() { q "SELECT COUNT(*) FROM facturas"; }

# Across a restart.
arrancar_servicio --trabajadores 2
pedir POST /v1/facturas "$venta" erp-1
espera 201 "the first request"
folio=$(campo 'r["documento"]["folio"]') uuid=$(campo 'r["documento"]["uuid"]')
[ "$folio" = A1 ] || fail "the first request: $cuerpo"
primera=$cuerpo
! grep -qi '^Idempotent-Replayed' <<<"$encabezados" || fail "a first answer marked as replayed"
parar_servicio
arrancar_servicio --trabajadores 2
pedir POST /v1/facturas "$venta" erp-1
espera 201 "the same key after a restart"
grep -qi '^Idempotent-Replayed: true' <<<"$encabezados" || fail "the replay is not marked: $encabezados"
[ "$(campo 'r["documento"]["folio"]')" = A1 ] && [ "$(campo 'r["documento"]["uuid"]')" = "$uuid" ] ||
  fail "the replay after a restart: $cuerpo (first: $primera)"
[ "$(campo 'r["mensaje"]')" = "La factura: A1 se guardó correctamente. " ] || fail "the replay's text: $cuerpo"
pedir POST /v1/facturas "${venta/P002/P003}" erp-1
espera 422 "the key with another body after a restart"
[ "$(documentos)" = 1 ] || fail "$(documentos) documents after the replay, not 1"

# While the first is still running (the PAC answers after 3 s): the retry
# waits for it (bd.tiempo_espera 40 s) and gets its answer, or, with a
# wait of 1 s, gets 409 en_curso; either way the key names one document.
# en_vuelo KEY FOLIO STATUS
en_vuelo() {
  curl -s -o "$dir/primero" -w '%{http_code}' -H "Authorization: Bearer $token" -H "Idempotency-Key: $1" \
    -H 'Content-Type: application/json' --data-binary "$venta" "$url/v1/facturas" >"$dir/primero.estado" &
  local cliente=$!
  sleep 1
  pedir POST /v1/facturas "$venta" "$1"
  espera "$3" "the same key while the first runs"
  if [ "$3" = 201 ]; then
    grep -qi '^Idempotent-Replayed: true' <<<"$encabezados" || fail "the waited answer is not marked replayed"
    [ "$(campo 'r["documento"]["folio"]')" = "$2" ] || fail "the waiting retry: $cuerpo"
  else
    [ "$(campo 'r["error"]')" = en_curso ] || fail "409 while the first runs: $cuerpo"
  fi
  wait "$cliente" || fail "the first client failed"
  [ "$(cat "$dir/primero.estado")" = 201 ] || fail "the first request: $(cat "$dir/primero.estado") $(cat "$dir/primero")"
  cuerpo=$(cat "$dir/primero")
  [ "$(campo 'r["documento"]["folio"]')" = "$2" ] || fail "the first request while held: $cuerpo"
  pedir POST /v1/facturas "$venta" "$1"
  espera 201 "the same key once the first finished"
  [ "$(campo 'r["documento"]["folio"]')" = "$2" ] || fail "the key after it finished: $cuerpo"
}
parar_servicio
arrancar_pac --retraso 3000
arrancar_servicio --trabajadores 2
en_vuelo erp-2 A2 201
parar_servicio
ZORBEL_BD_TIEMPO_ESPERA=1 arrancar_servicio --trabajadores 2
en_vuelo erp-2b A3 409
[ "$(documentos)" = 3 ] || fail "$(documentos) documents after the concurrent retries, not 3"

# A client that times out and retries, once at once and once after a restart.
rc=0
curl -s -o /dev/null --max-time 1 -H "Authorization: Bearer $token" -H "Idempotency-Key: erp-3" \
  -H 'Content-Type: application/json' --data-binary "$venta" "$url/v1/facturas" || rc=$?
[ $rc -eq 28 ] || fail "the impatient client did not time out (curl exit $rc)"
pedir POST /v1/facturas "$venta" erp-3 --max-time 30
[ "$estado" = 201 ] || [ "$estado" = 409 ] || fail "the retry after a time-out: HTTP $estado $cuerpo"
parar_servicio
arrancar_pac
arrancar_servicio --trabajadores 2
pedir POST /v1/facturas "$venta" erp-3
espera 201 "the retry after a time-out and a restart"
[ "$(campo 'r["documento"]["folio"]')" = A4 ] || fail "the retry after a time-out: $cuerpo"
[ "$(documentos)" = 4 ] || fail "$(documentos) documents after the retries, not 4"
timbres_son_los_guardados
parar_servicio
out=$(admin auditar 2>&1) || fail "auditar: $out"
echo "retried keys issued once each ($motor)"
