#!/usr/bin/env bash
# kill -9 of the service while 8 clients issue invoices at once against a
# slow PAC: nothing is left half-stored (`pendientes --completar` finishes
# what was unfinished, `auditar` is clean); the PAC's stamps are exactly the
# stored UUIDs; and every key a client sent, sent again to the restarted
# service, names one document of its own: none issued twice, none lost.
#   muerte_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql ZORBEL_SERVICIO SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/servicio_comun.sh"

venta='{"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"2","precio":"150.50"}]}'
arrancar_pac --retraso 150
arrancar_servicio --trabajadores 4

# cliente N: issues invoices one after another until the service is gone,
# noting each key before it is sent.
cliente() {
  local j
  for j in $(seq 1 200); do
    echo "c$1-$j" >>"$dir/claves"
    curl -s -o /dev/null --max-time 60 -H "Authorization: Bearer $token" -H "Idempotency-Key: c$1-$j" \
      -H 'Content-Type: application/json' --data-binary "$venta" "$url/v1/facturas" || return 0
  done
}
clientes=()
for i in $(seq 1 8); do
  cliente "$i" &
  clientes+=($!)
done
# Killed once a few documents are through and others are at the PAC.
for _ in $(seq 1 400); do
  [ "$(q "SELECT COUNT(*) FROM facturas")" -ge 6 ] && break
  sleep 0.05
done
sleep 0.3
matar_servicio
for c in "${clientes[@]}"; do wait "$c" || true; done
antes=$(q "SELECT COUNT(*) FROM facturas")
[ "$antes" -ge 6 ] || fail "only $antes documents were stored before the kill"
echo "killed with $antes documents stored, $(q "SELECT COUNT(*) FROM facturas WHERE estadoemision <> 'terminada'") unfinished"

# What `pendientes` lists, each finished by `pendientes --completar FOLIO`
# against a mended PAC.
arrancar_pac
while read -r folio _; do
  [ -n "$folio" ] || continue
  out=$(admin pendientes --completar "$folio" 2>&1) || fail "pendientes --completar $folio: $out"
done <<<"$(admin pendientes 2>/dev/null || true)"
quedan=$(admin pendientes 2>/dev/null || true)
[ -z "$quedan" ] || fail "still pending after --completar: $quedan"
out=$(admin auditar 2>&1) || fail "auditar after the kill: $out"
timbres_son_los_guardados

# Every key sent again: its own document, the one already made when there
# was one.
arrancar_servicio --trabajadores 2
sort -u "$dir/claves" >"$dir/claves.u"
: >"$dir/folios"
while read -r clave; do
  pedir POST /v1/facturas "$venta" "$clave"
  espera 201 "key $clave sent again after the kill"
  campo 'r["documento"]["folio"]' >>"$dir/folios"
done <"$dir/claves.u"
n=$(wc -l <"$dir/claves.u")
[ "$(sort -u "$dir/folios" | wc -l)" = "$n" ] || fail "$n keys named $(sort -u "$dir/folios" | wc -l) documents"
[ "$(q "SELECT COUNT(*) FROM facturas")" = "$n" ] ||
  fail "$(q "SELECT COUNT(*) FROM facturas") documents for $n keys"
parar_servicio
timbres_son_los_guardados
out=$(admin auditar 2>&1) || fail "auditar at the end: $out"
echo "kill -9 under 8 clients: $antes stored at the kill, $n keys, $n documents, audit clean ($motor)"
