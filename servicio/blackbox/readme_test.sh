#!/usr/bin/env bash
# The README's curl calls ("Every call with curl"), taken from the README as
# a user copies them and run in a demo folder whose A1 was issued as
# scripts/demo issues it, against the real zorbel-servicio and the local
# PAC: an invoice, its receipt, a credit note, A1 cancelled, every reading;
# each sentence the README quotes beside a call is in what it printed.
#   readme_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql ZORBEL_SERVICIO SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/servicio_comun.sh"

readme=$fuente/README.md
# The indented blocks of the section, each ended by a blank line, and the
# one with the calls.
bloques=$(awk '/^### Every call with curl/ {dentro=1; next}
               dentro && /^#/ {exit}
               dentro && /^    / {print substr($0, 5); previo=1; next}
               dentro && previo {print "@@"}
               {previo=0}' "$readme")
[ -n "$bloques" ] || fail "the README has no \"Every call with curl\""
arranque=$(awk 'BEGIN{RS="@@\n"} NR==1' <<<"$bloques")
llamadas=$(awk 'BEGIN{RS="@@\n"} /curl/ {print; exit}' <<<"$bloques")
grep -q '\./zorbel-servicio' <<<"$arranque" || fail "the README no longer starts ./zorbel-servicio: $arranque"
grep -q 'Idempotency-Key' <<<"$llamadas" || fail "the README's calls carry no Idempotency-Key"
for ruta in facturas pagos notas-credito cancelaciones documentos/A2 documentos/A2/xml documentos/A2/pdf \
            saldos pendientes salud recargar metricas; do
  grep -q "/v1/$ruta\b" <<<"$llamadas" || fail "the README shows no call of /v1/$ruta"
done

# The demo's A1, as scripts/demo issues it.
out=$(zorbel "XOJI740919U48/P001;2;150.50/P002;1;99" 2>&1) || fail "the demo's invoice: $out"
arrancar_servicio --trabajadores 2
(cd "$prog" && bash -c "${llamadas//127.0.0.1:8095/127.0.0.1:$puerto_servicio}") >"$dir/salida" 2>&1 ||
  fail "the README's calls failed: $(cat "$dir/salida")"

n=0
while IFS= read -r frase; do
  grep -qF -- "$frase" "$dir/salida" || fail "the README says \"$frase\" but the calls printed: $(cat "$dir/salida")"
  n=$((n + 1))
done < <(sed -n 's/^# .*: "\(.*\)"$/\1/p' <<<"$llamadas" | sed 's/ $//')
[ $n -eq 4 ] || fail "the README quotes $n sentences beside its calls, not 4"
grep -qF 'TimbreFiscalDigital' "$prog/A2.xml" || fail "A2.xml is not the stamped invoice"
[ "$(head -c 5 "$prog/A2.pdf")" = "%PDF-" ] || fail "A2.pdf is not a PDF"
grep -qF '"estado":"bien"' "$dir/salida" || fail "salud did not answer: $(cat "$dir/salida")"
grep -qF '"recargado":true' "$dir/salida" || fail "recargar did not answer"
grep -q '^zorbel_servicio_documentos_total{documento="factura",resultado="emitida"} 1$' "$dir/salida" ||
  fail "the metrics do not count A2: $(grep zorbel_servicio_documentos "$dir/salida")"
grep -qF '"saldo":{"MXN":"206.00"}' "$dir/salida" || fail "A2's balance is not 206.00: $(grep -F '"rfc"' "$dir/salida")"
parar_servicio
out=$(admin auditar 2>&1) || fail "auditar after the README's calls: $out"
echo "the README's curl calls issued A2, P1, NC1 and cancelled A1 ($motor)"
