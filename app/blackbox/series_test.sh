#!/usr/bin/env bash
# Folio series: a second series is added inactive and takes nothing over; a
# run names an active one with --serie or takes the active one of its kind;
# a series numbers from its starting folio, its starting folio never goes
# back onto a number it used, and a run without an active series is refused
# saying how to activate one.
#   series_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

venta="XOJI740919U48/P001;1;100"
# rechazada TEXT ZORBEL_ARGS...: the run exits 1 saying TEXT.
rechazada() {
  local texto=$1 out rc=0
  shift
  out=$(zorbel "$@" 2>"$dir/err") || rc=$?
  [ $rc -eq 1 ] || fail "zorbel $* exited $rc: $out"
  grep -qF -- "$texto" <<<"$out" || fail "zorbel $* does not say \"$texto\": $out"
}

emitir a1 A1 "$venta"
out=$(echo clave-pac | "$prog/zorbel-admin" serie agregar S --url "http://127.0.0.1:$puerto/timbrado" \
  --usuario usuario-pac --carpeta "$prog/Facturas" --folio-inicial 500) ||
  fail "serie agregar S: $out"
grep -qF "activa: no (la serie activa de Ingreso es A; para usar ésta: zorbel-admin serie activar S)" \
  <<<"$out" || fail "serie agregar does not say S was added inactive: $out"
# S, added second, takes nothing over; while inactive it cannot be named.
emitir a2 A2 "$venta"
rechazada 'La serie "S" no existe o no está activa para la empresa; las series activas son: A.' \
  --serie S "$venta"

out=$(admin serie activar S 2>"$dir/err") || fail "serie activar S: $out"
grep -qF "siguiente_folio: S500" <<<"$out" || fail "serie activar does not name S500: $out"
emitir s500 S500 --serie S "$venta"
tiene s500 'Serie="S" Folio="500"'
emitir s501 S501 --serie S "$venta"
# Of two active series, a run that names none takes the lowest name, as ever.
emitir a3 A3 "$venta"

rc=0
out=$(admin serie modificar S --folio-inicial 501 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "a starting folio on a used number exited $rc: $out"
grep -qF "La serie S ya usó los números hasta el 501 (folio S501)" <<<"$out" ||
  fail "the refusal does not name the last number used: $out"
admin serie modificar S --folio-inicial 600 >/dev/null || fail "serie modificar S 600"
emitir s600 S600 --serie S "$venta"

admin serie desactivar S >/dev/null
rechazada "las series activas son: A." --serie S "$venta"
admin serie desactivar A >/dev/null 2>"$dir/err"
grep -qF "no queda ninguna serie activa de Ingreso" "$dir/err" ||
  fail "desactivar A does not warn that no series is left: $(cat "$dir/err")"
rechazada "active una con: zorbel-admin serie activar SERIE" "$venta"
# The only active one is the run's.
admin serie activar S >/dev/null 2>&1
emitir s601 S601 "$venta"

[ "$(q "SELECT COUNT(*) FROM facturas")" = 7 ] || fail "a refused run left something stored"
auditar "$motor"
echo "OK ($motor)"
