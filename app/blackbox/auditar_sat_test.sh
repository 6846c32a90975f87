#!/usr/bin/env bash
# The books against the SAT: `zorbel-admin auditar --sat` asks the local
# PAC's status service about every stamped invoice, receipt and note; each
# kind of difference is made by editing the PAC's memory (a cancellation it
# holds, one it forgot, a stamp it never made) or the books, listed with the
# command that mends it, and the commands named mend it; a run stopped when
# the service goes away goes on from where it stopped; --desde bounds the
# period.
#   auditar_sat_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

uuid() { q "SELECT uuid FROM facturas WHERE serie = '${1%%[0-9]*}' AND numfactura = ${1##*[A-Z]}"; }
# sat EXPECTED_RC [OPTIONS...]: runs auditar --sat; its output in $out, $err.
sat() {
  local esperado=$1 rc=0
  shift
  out=$(admin auditar --sat --por-segundo 50 "$@" 2>"$dir/err") || rc=$?
  err=$(cat "$dir/err")
  [ $rc -eq "$esperado" ] || fail "auditar --sat $* exited $rc, not $esperado: $out $err"
}
# linea TEXT: the output holds exactly that line.
linea() { grep -qxF -- "$1" <<<"$out" || fail "no line \"$1\" in: $out"; }

venta="XOJI740919U48/P001;2;150.50/P002;1;99"
for i in 1 2 3 4 5; do emitir "a$i" "A$i" "$venta"; done
emitir a6 A6 --metodo PPD --forma 99 "XOJI740919U48/P002;1;1000"
admin pago --forma 03 A6:100 >/dev/null 2>"$dir/err" || fail "pago: $(cat "$dir/err")"
admin nota-credito A6 --importe 10 >/dev/null 2>"$dir/err" || fail "nota-credito: $(cat "$dir/err")"
admin cancelar A2 --motivo 02 >/dev/null 2>"$dir/err" || fail "cancelar A2: $(cat "$dir/err")"

# Books and SAT agree: every stamped document asked, progress on stderr.
sat 0
hoy=$(TZ=America/Mexico_City date +%Y-%m)
linea "auditoria --sat: sin diferencias con el SAT (8 documentos desde $(TZ=America/Mexico_City date -d "$hoy-01 -1 month" +%F))"
grep -qxF "auditar --sat: 8/8 NC1 Vigente" <<<"$err" || fail "progress: $err"
grep -qxF "auditar --sat: 2/8 A2 Cancelado" <<<"$err" || fail "progress: $err"
sat 0 --desde "$(TZ=America/Mexico_City date -d tomorrow +%F)"
linea "auditoria --sat: sin diferencias con el SAT (0 documentos desde $(TZ=America/Mexico_City date -d tomorrow +%F))"
for malo in "--desde 2026-13-01" "--desde ayer" "--por-segundo 0" "--por-segundo 2x" "--otra"; do
  rc=0
  # shellcheck disable=SC2086
  admin auditar --sat $malo >/dev/null 2>"$dir/err" || rc=$?
  [ $rc -eq 2 ] && grep -qF "uso: zorbel-admin auditar" "$dir/err" ||
    fail "auditar --sat $malo exited $rc: $(cat "$dir/err")"
done

# Each kind of difference. The PAC's memory (Sello TAB stamped document,
# or "cancelacion" TAB UUID TAB status TAB outcome TAB seen) is edited with
# the PAC stopped; the last line of a UUID wins.
u1=$(uuid A1) u2=$(uuid A2) u3=$(uuid A3) u4=$(uuid A4) u5=$(uuid A5)
sello3=$(grep -o ' Sello="[^"]*"' "$prog/Facturas/EKU9003173C9 - A3__Timbrado.xml" | cut -d'"' -f2)
kill "$pac"; wait "$pac" 2>/dev/null || true; pac=""
{
  printf 'cancelacion\t%s\tCancelado sin aceptación\t\t1\n' "$u1"  # cancelled outside the books
  printf 'cancelacion\t%s\t\t\t0\n' "$u2"                          # the SAT forgot A2's
  printf 'cancelacion\t%s\tEn proceso\taceptada\t0\n' "$u5"        # a request the books lack
} >>"$dir/memoria.txt"
grep -vF "$sello3"$'\t' "$dir/memoria.txt" >"$dir/memoria.sin3" # never stamped there
mv "$dir/memoria.sin3" "$dir/memoria.txt"
arrancar_pac
# A request the books hold in process that the SAT never got.
q "INSERT INTO facturas_cancelacion (idfactura, estado, motivo)
   SELECT idfactura, 'en proceso', '02' FROM facturas WHERE serie = 'A' AND numfactura = 4"

sat 1
linea "cancelada_en_sat: A1 $u1: en el SAT \"Cancelado, Cancelado sin aceptación\", aquí \"vigente\". Qué hacer: zorbel-admin cancelar A1 --motivo 02 (el SAT contesta que ya está cancelada y aquí queda registrada)"
linea "vigente_en_sat: A2 $u2: en el SAT \"Vigente\", aquí \"cancelada\". Qué hacer: pregunte a su PAC, con el acuse de cancelación (el archivo …A2__Acuse.xml de la carpeta de facturas), por qué el SAT la tiene vigente"
linea "no_encontrada_en_sat: A3 $u3: en el SAT \"No Encontrado (N - 602: Comprobante no encontrado.)\", aquí \"vigente\". Qué hacer: emitida hace menos de 72 horas: el SAT puede no conocerla todavía; revise de nuevo después y, si sigue sin aparecer, pregunte a su PAC por el UUID $u3: si no lo timbró, el documento no vale ante el SAT"
linea "sin_solicitud_en_sat: A4 $u4: en el SAT \"Vigente\", aquí \"en proceso\". Qué hacer: zorbel-admin pendientes --completar A4"
linea "cancelacion_en_proceso_en_sat: A5 $u5: en el SAT \"Vigente, En proceso\", aquí \"vigente\". Qué hacer: zorbel-admin cancelar A5 --motivo 02 (el SAT contesta que ya tiene la solicitud y aquí queda en proceso)"
linea "auditoria --sat: 5 diferencias con el SAT (8 documentos desde $(TZ=America/Mexico_City date -d "$hoy-01 -1 month" +%F))"
[ "$(grep -c . <<<"$out")" = 6 ] || fail "more lines than the differences: $out"

# The commands named mend what they name.
admin cancelar A1 --motivo 02 >"$dir/out" 2>"$dir/err" || fail "cancelar A1: $(cat "$dir/err")"
rc=0
admin pendientes --completar A4 >"$dir/out" 2>"$dir/err" || rc=$?
[ "$(q "SELECT COALESCE(c.estado, 'vigente') FROM facturas f LEFT JOIN facturas_cancelacion c
       ON c.idfactura = f.idfactura WHERE f.serie = 'A' AND f.numfactura = 4")" = vigente ] ||
  fail "pendientes --completar A4 ($rc) did not put it back in force: $(cat "$dir/err")"
rc=0
admin cancelar A5 --motivo 02 >"$dir/out" 2>"$dir/err" || rc=$?
[ $rc -eq 0 ] || [ $rc -eq 3 ] || fail "cancelar A5 exited $rc: $(cat "$dir/err")"
sat 1
grep -q "^cancelada_en_sat: A1 \|^sin_solicitud_en_sat: A4 \|A5 $u5" <<<"$out" &&
  fail "a mended difference is still listed: $out"
linea "auditoria --sat: 2 diferencias con el SAT (8 documentos desde $(TZ=America/Mexico_City date -d "$hoy-01 -1 month" +%F))"

# The service goes away after three answers: exit 7, what was asked kept;
# the next run asks only the rest (the PAC would end before answering all
# eight again) and a run that ended asks everything afresh.
arrancar_pac --peticiones 3
sat 7
grep -qF "Se revisaron 3 de 8 documentos; lo consultado queda guardado: vuelva a correr zorbel-admin auditar --sat más tarde y seguirá desde ahí." <<<"$err" ||
  fail "a service gone away: $err"
grep -q "^vigente_en_sat: A2 " <<<"$out" || fail "the differences found before it went away: $out"
[ -s "$prog/auditar-sat.avance" ] || fail "no progress kept"
arrancar_pac --peticiones 5
sat 1
linea "auditoria --sat: 2 diferencias con el SAT (8 documentos desde $(TZ=America/Mexico_City date -d "$hoy-01 -1 month" +%F); 3 consultados en la corrida anterior)"
grep -qxF "auditar --sat: 1/8 A1 Cancelado (consultado antes)" <<<"$err" || fail "resumed: $err"
[ ! -e "$prog/auditar-sat.avance" ] || fail "the progress outlived a whole run"
arrancar_pac
sat 1
linea "auditoria --sat: 2 diferencias con el SAT (8 documentos desde $(TZ=America/Mexico_City date -d "$hoy-01 -1 month" +%F))"
admin auditar >/dev/null 2>&1 || fail "auditar: $(admin auditar 2>&1 | tail -n 5)"
echo "auditar --sat: every kind of difference found and mended; resumed after the service went away"
