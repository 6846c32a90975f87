#!/usr/bin/env bash
# Black-box runs of the PDF after the stamp: a damaged logo neither aborts
# the run nor leaves the stamped invoice unfinished. The run ends with exit
# 4 ("emitida, sin PDF"), its failure log and the command that prints the
# PDF again; `pendientes --completar` finishes a stamped invoice the same
# way.
#   pdf_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
motor=$4
fail() { echo "FAIL ($motor): $*" >&2; exit 1; }
if [ "$motor" = postgresql ] && [ -z "${ZORBEL_TEST_PG:-}" ]; then
  echo "ZORBEL_TEST_PG is not set: the PostgreSQL runs are skipped (scripts/pg-test-server start)"
  exit 77
fi
trap limpiar EXIT
instalacion "$motor" "$1" "$2" "$3"
if [ "$motor" = postgresql ]; then
  q() { psql "$ZORBEL_TEST_PG options='-csearch_path=$esquema'" -qtA -c "$1"; }
else
  q() { sqlite3 "$prog/zorbel.db" "$1"; }
fi
cp "$prog/logo.png" "$dir/logo-bueno.png"
danar_logo() { head -c 500 "$dir/logo-bueno.png" >"$dir/x" && mv "$dir/x" "$prog/logo.png"; }

# 1. The run with a damaged logo: issued and finished, no PDF, exit 4.
danar_logo
set +e
out=$("$prog/zorbel" "XOJI740919U48/P001;2;150.50" </dev/null 2>"$dir/err")
rc=$?
set -e
[ "$rc" = 4 ] || fail "damaged logo: exit $rc: $out $(cat "$dir/err")"
grep -q "^La factura: A1 se guardó y timbró (UUID [0-9A-F-]\{36\}), pero sin PDF. " <<<"$out" ||
  fail "damaged logo printed: $out"
grep -q "logo.png del componente Bitmap1: está dañada o no es un PNG" <<<"$out" ||
  fail "the reason is not said: $out"
[ "$(q "SELECT estadoemision FROM facturas WHERE numfactura = 1")" = terminada ] ||
  fail "the invoice is not finished: $(q "SELECT estadoemision FROM facturas")"
[ -z "$("$prog/zorbel-admin" pendientes </dev/null)" ] || fail "the invoice is left pending"
xml="$prog/Facturas/EKU9003173C9 - A1__Timbrado.xml"
[ -f "$xml" ] || fail "no stamped XML"
[ ! -e "${xml%.xml}.pdf" ] || fail "a PDF was left"
log=$(ls "$prog"/Facturas/Fallo_A1_*.txt 2>/dev/null | head -1)
[ -n "$log" ] || fail "no failure log: $(ls "$prog/Facturas")"
# The printed text, then (after a blank line) what ran.
[ "$(tr -d '\r' <"$log" | sed '/^$/,$d')" = "$out" ] || fail "the log differs from the printed text"
grep -q '^Orden: zorbel XOJI740919U48/P001;2;150.50' "$log" || fail "the log names no command: $(cat "$log")"

# 2. The command the run gave prints the PDF once the logo is mended.
comando=$(sed -n 's/.*se puede generar de nuevo con: \(zorbel-admin pdf .*\)\. *$/\1/p' <<<"$out")
[ -n "$comando" ] || fail "no command to print again: $out"
cp "$dir/logo-bueno.png" "$prog/logo.png"
(cd "$prog" && eval "./$comando" >/dev/null 2>"$dir/err") || fail "$comando: $(cat "$dir/err")"
[ -s "${xml%.xml}.pdf" ] || fail "$comando wrote no PDF"

# 3. A stamped invoice left unfinished, finished with the logo damaged:
#    finished without its PDF, exit 4, the reason on standard error.
out=$("$prog/zorbel" "XOJI740919U48/P001;1;10" </dev/null 2>"$dir/err") ||
  fail "second invoice: $out $(cat "$dir/err")"
q "UPDATE facturas SET estadoemision = 'timbrada' WHERE numfactura = 2"
rm -f "$prog/Facturas/EKU9003173C9 - A2__Timbrado.pdf"
danar_logo
set +e
out=$("$prog/zorbel-admin" pendientes --completar A2 </dev/null 2>"$dir/err")
rc=$?
set -e
[ "$rc" = 4 ] || fail "--completar: exit $rc: $out $(cat "$dir/err")"
[ "$out" = "A2 terminada sin PDF" ] || fail "--completar printed: $out"
grep -q "zorbel-admin pdf " "$dir/err" || fail "--completar does not say how to print: $(cat "$dir/err")"
[ "$(q "SELECT estadoemision FROM facturas WHERE numfactura = 2")" = terminada ] ||
  fail "--completar left the invoice unfinished"
out=$("$prog/zorbel-admin" auditar </dev/null 2>&1) || fail "auditar: $out"

# 4. A reprint with another invoice's record is refused, not mixed.
if "$prog/zorbel-admin" pdf "$xml" "$dir/mezcla.pdf" --factura 2 </dev/null 2>"$dir/err"; then
  fail "A1 printed with the record of A2"
fi
grep -q "la factura con IDFACTURA 2 no es la de este CFDI: el número del registro es \"2\"" "$dir/err" ||
  fail "a foreign record said: $(cat "$dir/err")"
[ ! -e "$dir/mezcla.pdf" ] || fail "a refused reprint left a PDF"

echo "PDF black-box runs ($motor): passed"
