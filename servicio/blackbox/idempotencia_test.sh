#!/usr/bin/env bash
# A retried Idempotency-Key never issues twice: after the service was
# stopped and started again (the stored answer, marked as replayed); while
# the first request is still at a slow PAC (the retry waits for it or gets
# 409 en_curso, never a second document); and when the client gave up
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

# While the first is still running: the PAC answers after 3 s.
parar_servicio
arrancar_pac --retraso 3000
arrancar_servicio --trabajadores 2
curl -s -o "$dir/primero" -w '%{http_code}' -H "Authorization: Bearer $token" -H "Idempotency-Key: erp-2" \
  -H 'Content-Type: application/json' --data-binary "$venta" "$url/v1/facturas" >"$dir/primero.estado" &
cliente=$!
sleep 1
pedir POST /v1/facturas "$venta" erp-2
case $estado in
  201) grep -qi '^Idempotent-Replayed: true' <<<"$encabezados" || fail "the waited answer is not marked replayed" ;;
  409) [ "$(campo 'r["error"]')" = en_curso ] || fail "409 while the first runs: $cuerpo" ;;
  *) fail "the same key while the first runs: HTTP $estado $cuerpo" ;;
esac
segundo=$(campo 'r.get("documento", {}).get("folio", "")')
wait "$cliente" || fail "the first client failed"
[ "$(cat "$dir/primero.estado")" = 201 ] || fail "the first request: $(cat "$dir/primero.estado") $(cat "$dir/primero")"
cuerpo=$(cat "$dir/primero")
[ "$(campo 'r["documento"]["folio"]')" = A2 ] || fail "the first request while held: $cuerpo"
[ -z "$segundo" ] || [ "$segundo" = A2 ] || fail "the waiting retry got $segundo, not A2"
pedir POST /v1/facturas "$venta" erp-2
espera 201 "the same key once the first finished"
[ "$(campo 'r["documento"]["folio"]')" = A2 ] || fail "the key after it finished: $cuerpo"
[ "$(documentos)" = 2 ] || fail "$(documentos) documents after the concurrent retry, not 2"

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
[ "$(campo 'r["documento"]["folio"]')" = A3 ] || fail "the retry after a time-out: $cuerpo"
[ "$(documentos)" = 3 ] || fail "$(documentos) documents after the retries, not 3"
timbres_son_los_guardados
parar_servicio
out=$(admin auditar 2>&1) || fail "auditar: $out"
echo "retried keys issued once each ($motor)"
