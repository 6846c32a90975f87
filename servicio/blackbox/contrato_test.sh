#!/usr/bin/env bash
# The service against its description (docs/openapi.yaml): every operation's
# example sent to the real zorbel-servicio on a fresh demo folder with the
# local PAC answers its documented status and schema (the invoice twice,
# the receipt and the credit note on A1, A2 cancelled, then every reading);
# the runs' sentences come back; the stored files are served. Then bad
# requests (bad JSON, unknown fields, wrong types, no key, a body over 1 MB,
# a wrong token ten times and more) get their 4xx and sentence, a refusal
# frees its key, the request folder answers beside the request, and no
# token reaches the log.
#   contrato_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql ZORBEL_SERVICIO SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/servicio_comun.sh"

openapi=$fuente/docs/openapi.yaml
mkdir -p "$dir/bandeja"
arrancar_servicio --trabajadores 2 --bandeja "$dir/bandeja"
[ "$(stat -c %a "$prog/servicio.token")" = 600 ] || fail "the token file is not 0600"
grep -q '^[0-9a-f]\{64\}$' "$prog/servicio.token" || fail "the token is not 64 hex digits"
grep -qF "$prog/servicio.token" "$dir/servicio.err" || fail "the service did not say where its token is"

$py "$(dirname "${BASH_SOURCE[0]}")/contrato.py" "$url" "$token" "$openapi" ejemplos >"$dir/ejemplos" 2>&1 ||
  fail "examples of the description: $(cat "$dir/ejemplos")"
cat "$dir/ejemplos"

# What the examples issued, as the runs say it.
pedir GET /v1/documentos/A1
espera 200 "A1"
[ "$(campo 'r["tipo"]')" = factura ] && [ "$(campo 'r["total"]')" = 464.00 ] ||
  fail "A1 read back: $cuerpo"
# 464.00 - 200.00 paid - 58.00 credited (50.00 and its IVA).
[ "$(campo 'r["saldo"]')" = 206.00 ] || fail "A1's balance: $cuerpo"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 4 ] || fail "the examples stored $(q "SELECT COUNT(*) FROM facturas") documents, not 4"
pedir GET /v1/documentos/A2
[ "$(campo 'r["cancelacion"]')" = cancelada ] || fail "A2 is not cancelled: $cuerpo"
pedir GET /v1/documentos/A1/xml
grep -qF 'TimbreFiscalDigital' "$dir/cuerpo" || fail "A1's XML is not the stamped one"
# The stored document (the file on disk may end with a line break more).
[ "$(tr -d '\r' <"$dir/cuerpo")" = "$(tr -d '\r' <"$prog/Facturas/EKU9003173C9 - A1__Timbrado.xml")" ] ||
  fail "A1's XML is not the stored one"
pedir GET /v1/documentos/P1/pdf
espera 200 "P1's PDF"
[ "$(head -c 5 "$dir/cuerpo")" = "%PDF-" ] || fail "P1's PDF is not a PDF"
pedir GET /v1/saldos?rfc=XOJI740919U48
[ "$(campo 'r["saldo"]["MXN"]')" = 206.00 ] || fail "saldos: $cuerpo"

# The runs' final texts, exactly, and a replay of the first example.
ejemplo() {
  $py -c 'import json, sys, yaml
api = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))
print(json.dumps(api["paths"][sys.argv[2]]["post"]["requestBody"]["content"]["application/json"]["example"], ensure_ascii=False))' \
    "$openapi" "$1"
}
factura=$(ejemplo /v1/facturas)
pedir POST /v1/facturas "$factura" ejemplo-emitirFactura
espera 201 "the first example again"
grep -qi '^Idempotent-Replayed: true' <<<"$encabezados" || fail "a replay without Idempotent-Replayed"
[ "$(campo 'r["mensaje"]')" = "La factura: A1 se guardó correctamente. " ] || fail "A1's text: $cuerpo"
[ "$(campo 'r["salida"]')" = 0 ] && [ "$(campo 'r["resultado"]')" = emitida ] || fail "A1's answer: $cuerpo"
pedir POST /v1/pagos "$(ejemplo /v1/pagos)" ejemplo-emitirPago
[ "$(campo 'r["mensaje"]')" = "El recibo de pago: P1 se guardó correctamente. " ] || fail "P1's text: $cuerpo"
pedir POST /v1/notas-credito "$(ejemplo /v1/notas-credito)" ejemplo-emitirNotaCredito
[ "$(campo 'r["mensaje"]')" = "La nota de crédito: NC1 se guardó correctamente. " ] || fail "NC1's text: $cuerpo"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 4 ] || fail "a replay issued again"
# The same key with another body.
pedir POST /v1/facturas "${factura/\"2\"/\"3\"}" ejemplo-emitirFactura
espera 422 "the key reused with another body"
[ "$(campo 'r["error"]')" = clave_reusada ] || fail "the key reused: $cuerpo"

# A refusal by a rule: 422 with the run's sentence, exit code 1, nothing
# stored, and its key free for the corrected request.
pedir POST /v1/facturas '{"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P999","cantidad":"1","precio":"10"}]}' k-regla
espera 422 "an unknown product"
[ "$(campo 'r["resultado"]')" = fallida ] && [ "$(campo 'r["salida"]')" = 1 ] || fail "a refusal: $cuerpo"
[ -n "$(campo 'r["mensaje"]')" ] || fail "a refusal without its sentence: $cuerpo"
pedir POST /v1/facturas '{"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"1","precio":"150.50"}]}' k-regla
espera 201 "the corrected request with the refused one's key"
[ "$(campo 'r["documento"]["folio"]')" = A3 ] || fail "the corrected request: $cuerpo"

# The request folder: a request written complete and renamed in is
# answered beside it and moved to hechos/; the same file dropped again (its
# key the file's name) gets the same document.
venta='{"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P002","cantidad":"1","precio":"99"}]}'
bandeja() {
  rm -f "$dir/bandeja/pedido-9.respuesta.json"
  echo "{\"operacion\":\"facturas\",\"cuerpo\":$venta}" >"$dir/bandeja/.pedido-9.tmp"
  mv "$dir/bandeja/.pedido-9.tmp" "$dir/bandeja/pedido-9.json"
  for _ in $(seq 1 200); do [ -e "$dir/bandeja/pedido-9.respuesta.json" ] && break; sleep 0.05; done
  [ -e "$dir/bandeja/pedido-9.respuesta.json" ] || fail "no answer in the request folder within 10 s"
  cuerpo=$(cat "$dir/bandeja/pedido-9.respuesta.json")
  [ "$(campo 'r["estado_http"]')" = 201 ] && [ "$(campo 'r["respuesta"]["documento"]["folio"]')" = A4 ] ||
    fail "the request folder's answer: $cuerpo"
  [ -e "$dir/bandeja/hechos/pedido-9.json" ] && [ ! -e "$dir/bandeja/pedido-9.json" ] ||
    fail "the request was not moved to hechos/: $(ls -R "$dir/bandeja")"
}
bandeja
bandeja

# A credit note by lines, as `nota-credito --renglones "P001;1"`: a line
# without its price takes the invoice's.
# (Its failure is told at the end, so that the bad requests run anyway.)
pedir POST /v1/notas-credito '{"folio":"A3","lineas":[{"clave":"P001","cantidad":"1"}],"relacion":"03"}' k-devolucion
devolucion=""
if [ "$estado" != 201 ]; then
  devolucion="a return of A3's line at the invoice's price: HTTP $estado $cuerpo"
elif [ "$(campo 'r["documento"]["total"]')" != 174.58 ]; then
  devolucion="the return of one P001 at 150.50 + IVA: $cuerpo"
fi

$py "$(dirname "${BASH_SOURCE[0]}")/contrato.py" "$url" "$token" "$openapi" errores >"$dir/errores" 2>&1 ||
  fail "bad requests: $(cat "$dir/errores")"
cat "$dir/errores"
[ -z "$devolucion" ] || fail "$devolucion"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 7 ] || fail "a bad request stored something"

parar_servicio
! grep -qF "$token" "$dir/servicio.err" || fail "the token is in the service's log"
grep -q 'POST /v1/facturas folio=A1 resultado=emitida 201 [0-9]*ms' "$dir/servicio.err" ||
  fail "no log line for A1: $(grep -m 3 'POST /v1/facturas' "$dir/servicio.err")"
out=$(admin auditar 2>&1) || fail "auditar after the service: $out"
echo "every example and bad request answered as docs/openapi.yaml says ($motor)"
