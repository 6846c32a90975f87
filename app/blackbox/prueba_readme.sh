#!/usr/bin/env bash
# The README's trial ("Your own company"), taken from the README as a user
# copies it and run in an empty folder: the company, its certificate, the
# series of invoices, receipts and notes, the local PAC with its memory and
# status service; then an invoice, one on credit, its payment receipt, a
# credit note, and a cancellation that ends cancelled at the status service.
#   prueba_readme.sh README ZORBEL ZORBEL_ADMIN PAC_SIMULADOR CSD_FOLDER
set -euo pipefail
readme=$1 zorbel=$(readlink -f "$2") admin=$(readlink -f "$3") simulador=$(readlink -f "$4")
csd=$5
[ -n "${ZORBEL_FIXTURES:-}" ] && csd=$ZORBEL_FIXTURES/sat/csd
if [ ! -f "$csd/EKU9003173C9_CSD.cer" ]; then
  echo "SKIP: the SAT's test CSD is not at $csd"
  exit 77
fi

dir=$(mktemp -d)
puerto=""
# The trial stops its PAC itself (kill %1); one left by a trial cut short is stopped here.
parar_pac() {
  [ -n "$puerto" ] || return 0
  local p
  for p in /proc/[0-9]*; do
    tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q "zorbel-pac-simulador --puerto $puerto " &&
      kill "${p#/proc/}" 2>/dev/null
  done
  return 0
}
trap 'parar_pac; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- output:" >&2; cat "$dir/salida" >&2 || true; exit 1; }

# The commands as the README shows them: the indented block of the section.
guion=$(awk '/^## Your own company/ {dentro=1; next}
             dentro && /^On PostgreSQL the same commands work/ {exit}
             dentro && /^    / {print substr($0, 5)}' "$readme")
[ -n "$guion" ] || fail "the README has no trial under \"Your own company\""

# A clone's folder as the trial expects it after scripts/demo, built from the
# programs under test, and a free port for the trial's PAC.
z="$dir/clon"
mkdir -p "$z/build/demo/app" "$z/build/demo/admin" "$z/build/demo/tools" "$z/testdata/sat"
ln -s "$zorbel" "$z/build/demo/app/zorbel"
ln -s "$admin" "$z/build/demo/admin/zorbel-admin"
ln -s "$simulador" "$z/build/demo/tools/zorbel-pac-simulador"
printf '#!/bin/sh\nexit 0\n' >"$z/build/demo/app/zorbel-ventana"
ln -s "$(readlink -f "$csd")" "$z/testdata/sat/csd"
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
grep -q 'scripts/demo' <<<"$guion" || fail "the trial no longer starts with scripts/demo"
guion=$(sed -e '/^scripts\/demo/d' -e "s/8090/$puerto/g" \
            -e "s|^Z=\$PWD P=\$HOME/miempresa|Z='$z' P='$dir/miempresa'|" <<<"$guion")
grep -q "^Z='$z'" <<<"$guion" || fail "the trial's first line changed: adapt this test"

(cd "$dir" && bash -c "$guion") >"$dir/salida" 2>&1 || true

for esperado in \
    "La factura: F1 se guardó correctamente." \
    "La factura: F2 se guardó correctamente." \
    "P1 se guardó correctamente." \
    "NC1 se guardó correctamente." \
    "La factura F3 quedó cancelada" \
    "Estado: Cancelado" \
    "EKU9003173C9 - F3__Acuse.xml"; do
  grep -qF -- "$esperado" "$dir/salida" || fail "the trial did not print \"$esperado\""
done
# The sentences the README puts beside its commands are the ones printed.
while IFS= read -r frase; do
  grep -qF -- "$frase" "$dir/salida" || fail "the README says \"$frase\" but the trial printed otherwise"
done < <(sed -n 's/.*# \(.*se guardó correctamente\.\).*/\1/p' <<<"$guion")
grep -q '^saldo: 745.80$' "$dir/salida" || fail "F2's balance after its receipt is not 745.80"
for tipo in F1 F2 F3 P1 NC1; do
  [ -f "$dir/miempresa/Facturas/EKU9003173C9 - ${tipo}__Timbrado.pdf" ] || fail "no PDF of $tipo"
done
echo "the README's trial issued F1, F2, P1, NC1 and cancelled F3"
