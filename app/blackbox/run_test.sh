#!/usr/bin/env bash
# Black-box runs of the real executables: a fresh program folder with its
# SQLite demo database, the local PAC on a free loopback port, and zorbel
# called as an ERP calls it (no terminal).
#   run_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR
set -euo pipefail
zorbel=$1 admin=$2 simulador=$3

dir=$(mktemp -d)
pac=""
cleanup() {
  [ -n "$pac" ] && kill "$pac" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The local PAC on a free port, for at most five requests.
ZORBEL_PAC_SIMULADOR_CLAVE=demo-clave "$simulador" --puerto 0 --usuario demo-usuario \
  --peticiones 5 --segundos 120 >"$dir/pac.out" 2>"$dir/pac.err" &
pac=$!
for _ in $(seq 1 400); do
  grep -q '^puerto=' "$dir/pac.out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^puerto=//p' "$dir/pac.out")
[ -n "$port" ] || fail "the PAC simulator did not start: $(cat "$dir/pac.err")"

mkdir -p "$dir/prog/Facturas"
ln -s "$zorbel" "$dir/prog/zorbel"
ln -s "$admin" "$dir/prog/zorbel-admin"
cat >"$dir/prog/zorbel.ini" <<INI
clave.cifrado=Kx7Qw2Lm9P
demo.ruta_facturas=$dir/prog/Facturas
demo.url_timbrado=http://127.0.0.1:$port/timbrado
demo.usuario_pac=demo-usuario
demo.clave_pac=demo-clave
INI
"$dir/prog/zorbel-admin" bd crear --demo >"$dir/admin.out" </dev/null ||
  fail "bd crear --demo: $(cat "$dir/admin.out")"

# Manual mode reports the company, the next number and the certificate.
out=$("$dir/prog/zorbel" "" </dev/null 2>"$dir/err") || fail "manual mode: $(cat "$dir/err")"
grep -q '^siguiente_factura: 1$' <<<"$out" || fail "manual mode printed: $out"
grep -q '^certificado: [0-9]\{20\}$' <<<"$out" || fail "manual mode printed: $out"

# One invoice, stored, sealed and stamped, on a machine in UTC.
out=$(TZ=UTC "$dir/prog/zorbel" "XOJI740919U48/P001;2;150.50/P002;1;99" </dev/null 2>"$dir/err") ||
  fail "invoice run exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A1 se guardó correctamente. " ] || fail "invoice run printed: $out"
[ -f "$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml" ] || fail "no stamped file: $(ls "$dir/prog/Facturas")"
grep -q 'TimbreFiscalDigital' "$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml" ||
  fail "the stamped file carries no stamp"
# The stamped invoice passes the SAT's schema, rules and catalogues.
out=$("$dir/prog/zorbel-admin" validar "$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml" 2>&1) ||
  fail "the stamped invoice does not pass validar: $out"
# Its Fecha is the issuer's wall clock (Mexico City), not the machine's.
fecha=$(grep -o ' Fecha="[^"]*"' "$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml" | head -1 | cut -d'"' -f2)
segundos=$(TZ=America/Mexico_City date -d "${fecha/T/ }" +%s)
diferencia=$(( $(date +%s) - segundos ))
[ "${diferencia#-}" -lt 300 ] || fail "Fecha $fecha is not Mexico City time (off by $diferencia s)"
out=$("$dir/prog/zorbel" "" </dev/null 2>/dev/null)
grep -q '^siguiente_factura: 2$' <<<"$out" || fail "after one invoice: $out"

# Its PDF beside the stamped XML, and the same PDF again from zorbel-admin.
xml="$dir/prog/Facturas/EKU9003173C9 - A1__Timbrado.xml"
pdf="${xml%.xml}.pdf"
[ -f "$pdf" ] || fail "no PDF beside the stamped XML: $(ls "$dir/prog/Facturas")"
uuid=$(sed -n 's/.*UUID="\([^"]*\)".*/\1/p' "$xml" | head -1)
if command -v pdftotext >/dev/null; then
  text=$(pdftotext "$pdf" -)
  grep -q "$uuid" <<<"$text" || fail "the PDF does not show the UUID $uuid"
  grep -q "CUATROCIENTOS SESENTA Y CUATRO PESOS 00/100 M.N." <<<"$text" || fail "the PDF has no amount in words"
fi
"$dir/prog/zorbel-admin" pdf "$xml" "$dir/copia.pdf" --factura 1 >/dev/null 2>"$dir/err" ||
  fail "zorbel-admin pdf: $(cat "$dir/err")"
[ -s "$dir/copia.pdf" ] || fail "zorbel-admin pdf wrote nothing"
"$dir/prog/zorbel-admin" pdf "$xml" "$dir/sin.pdf" >/dev/null 2>"$dir/err" ||
  fail "zorbel-admin pdf without a record: $(cat "$dir/err")"
if command -v pdftotext >/dev/null; then
  grep -q "G03 Gastos en general" <<<"$(pdftotext "$dir/sin.pdf" -)" ||
    fail "a reprint without a record lacks the catalogue names"
fi
if "$dir/prog/zorbel-admin" pdf "$xml" "$dir/mal.pdf" --plantilla nada.zrl >/dev/null 2>"$dir/err"; then
  fail "a missing layout was accepted"
fi
grep -q "No existe el diseño del informe: nada.zrl" "$dir/err" || fail "missing layout said: $(cat "$dir/err")"
[ ! -e "$dir/mal.pdf" ] || fail "a failed reprint left a PDF"

# Another installation (its own database) invoicing into the same folder:
# its A1 is another document, written under a name with its UUID, said so;
# the first A1's stamped XML and PDF stay as they were.
mkdir -p "$dir/prog2"
ln -s "$zorbel" "$dir/prog2/zorbel"
ln -s "$admin" "$dir/prog2/zorbel-admin"
cp "$dir/prog/zorbel.ini" "$dir/prog2/zorbel.ini"
"$dir/prog2/zorbel-admin" bd crear --demo >"$dir/admin.out" </dev/null ||
  fail "bd crear --demo (second): $(cat "$dir/admin.out")"
antes=$(sha256sum "$xml" "$pdf")
out=$("$dir/prog2/zorbel" "XOJI740919U48/P001;1;10" </dev/null 2>"$dir/err") ||
  fail "the second installation's A1 exited $?: $out $(cat "$dir/err")"
[ "$(sha256sum "$xml" "$pdf")" = "$antes" ] || fail "the first A1's stamped files were replaced"
otro=$(ls "$dir"/prog/Facturas/"EKU9003173C9 - A1__Timbrado_"*.xml 2>/dev/null)
[ -n "$otro" ] && [ -f "${otro%.xml}.pdf" ] || fail "no own-named stamped files: $(ls "$dir/prog/Facturas")"
[ "$(sed -n 's/.*UUID="\([^"]*\)".*/\1/p' "$otro" | head -1).xml" = "${otro##*_}" ] ||
  fail "the own name $otro is not its UUID"
grep -qF "es de otro documento y no se reemplazó: esta factura timbrada se guarda como $otro" <<<"$out" ||
  fail "the second A1 did not say where it went: $out"

# An unknown product: exit 1, the reason on standard output and in the log,
# nothing left stored (the next number is still 2).
if out=$("$dir/prog/zorbel" "XOJI740919U48/NOEXISTE;1;10" </dev/null 2>"$dir/err"); then
  fail "an unknown product was accepted: $out"
fi
[ -n "$out" ] || fail "a failed run printed no reason"
# Refused before the number is taken: the log's name has no folio.
log=$(ls "$dir"/prog/Facturas/Fallo__*.txt 2>/dev/null | head -1)
[ -n "$log" ] || fail "no failure log: $(ls "$dir/prog/Facturas")"
# The log holds the printed reason, then what ran: program and version,
# the command, the customer.
[ "$(tr -d '\r' <"$log" | head -1)" = "$out" ] || fail "the log differs from the printed reason"
version=$("$dir/prog/zorbel" --version)
for t in "Programa: $version" 'Orden: zorbel XOJI740919U48/NOEXISTE;1;10' \
  'Cliente: 1 XOJI740919U48 INGRID XODAR JIMENEZ'; do
  grep -qxF -- "$t" <(tr -d '\r' <"$log") || fail "the log does not say $t: $(cat "$log")"
done
out=$("$dir/prog/zorbel" "" </dev/null 2>/dev/null)
grep -q '^siguiente_factura: 2$' <<<"$out" || fail "a failed run left something behind: $out"

# What a message echoes of a figure is cut and shows its control
# characters escaped, on standard output and in the log; "-" is no number.
rm -f "$dir"/prog/Facturas/Fallo__*.txt
enorme=$(head -c 100000 /dev/zero | tr '\0' 9)
out=$("$dir/prog/zorbel" "XOJI740919U48/P001;${enorme}x;10/P002;-;1$(printf '\033')[2J" </dev/null 2>"$dir/err") &&
  fail "a figure that is no number was accepted: $out"
grep -qF "La cantidad \"${enorme:0:60}…\" del renglón 1 no es un número" <<<"$out" ||
  fail "the long quantity was not cut: ${out:0:300}"
grep -qF 'La cantidad "-" del renglón 2 no es un número' <<<"$out" || fail "\"-\" was said: ${out:0:300}"
grep -qF 'El precio "1\x1B[2J" del renglón 2 no es un número' <<<"$out" ||
  fail "the control character was not escaped: ${out:0:300}"
[ "${#out}" -lt 2000 ] || fail "the run echoed ${#out} characters"
log=$(ls "$dir"/prog/Facturas/Fallo__*.txt)
[ "$(wc -c <"$log")" -lt 3000 ] || fail "the log holds $(wc -c <"$log") bytes"
! grep -q "$(printf '\033')" "$log" || fail "the log holds a raw control character"

# A key that no longer opens (clave.cifrado changed) says how to mend it.
cp "$dir/prog/zorbel.ini" "$dir/zorbel.ini.antes"
sed -i 's/^clave\.cifrado=.*/clave.cifrado=OtraClave1/' "$dir/prog/zorbel.ini"
out=$("$dir/prog/zorbel" "XOJI740919U48/P001;1;10" </dev/null 2>"$dir/err") &&
  fail "a key that does not open issued: $out"
grep -qF "La llave privada del certificado no abre con la clave guardada: el ajuste clave.cifrado" <<<"$out" &&
  grep -qF "zorbel-admin certificado instalar ARCHIVO.cer ARCHIVO.key" <<<"$out" ||
  fail "the key that does not open said: $out"
cp "$dir/zorbel.ini.antes" "$dir/prog/zorbel.ini"

# A customer whose regime does not admit the use G03: refused with the
# pre-checks, before anything is stored or sealed (no request spent), the
# failure log names the SAT's rule and the uses the regime admits.
if command -v sqlite3 >/dev/null; then
  sqlite3 "$dir/prog/zorbel.db" "UPDATE clientes SET idcatregimenfiscal = (SELECT idcatregimenfiscal
    FROM cat_regimenfiscal WHERE cveregimen = '605') WHERE rfc = 'XOJI740919U48'"
  peticiones=$(grep -c 'petición' "$dir/pac.err" || true)
  if out=$("$dir/prog/zorbel" "XOJI740919U48/P001;1;10" </dev/null 2>"$dir/err"); then
    fail "an invoice the SAT refuses was issued: $out"
  fi
  grep -q '^Hay errores en los datos: CFDI40161: El uso del CFDI G03 .*uno de: D01, ' <<<"$out" ||
    fail "the refusal said: $out"
  [ "$(grep -c 'petición' "$dir/pac.err" || true)" = "$peticiones" ] ||
    fail "a document refused locally reached the PAC"
  grep -l "CFDI40161" "$dir"/prog/Facturas/Fallo__*.txt >/dev/null 2>&1 ||
    fail "no failure log for the refusal"
  [ ! -e "$dir/prog/Facturas/EKU9003173C9 - A2_.xml" ] || fail "a refused run left its sealed file"
  out=$("$dir/prog/zorbel" "" </dev/null 2>/dev/null)
  grep -q '^siguiente_factura: 2$' <<<"$out" || fail "a refused invoice left something behind: $out"
fi

# Failed runs in the same second each keep their own log.
antes=$(ls "$dir"/prog/Facturas/Fallo__*.txt | wc -l)
for _ in 1 2 3; do
  "$dir/prog/zorbel" "XOJI740919U48/NOEXISTE;1;10" </dev/null >/dev/null 2>&1 && fail "an unknown product was accepted"
done
[ "$(ls "$dir"/prog/Facturas/Fallo__*.txt | wc -l)" -eq $((antes + 3)) ] ||
  fail "three failed runs did not leave three more logs: $(ls "$dir/prog/Facturas")"

# An RFC typed in lower case is taken in upper case; an RFC with Ñ is
# invoiced like any other.
out=$("$dir/prog/zorbel" "maso451221pm4/P001;1;10" </dev/null 2>"$dir/err") ||
  fail "a lower-case RFC exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A2 se guardó correctamente. " ] || fail "a lower-case RFC printed: $out"
grep -q 'Rfc="MASO451221PM4"' "$dir/prog/Facturas/EKU9003173C9 - A2__Timbrado.xml" ||
  fail "the lower-case RFC was not written in upper case"
printf 'rfc;nombre;regimen;codigo_postal\nAÑO010101AB1;AÑORANZAS;601;42501\n' >"$dir/clientes.csv"
"$dir/prog/zorbel-admin" clientes importar "$dir/clientes.csv" >"$dir/admin.out" 2>&1 ||
  fail "importing an RFC with Ñ: $(cat "$dir/admin.out")"
out=$("$dir/prog/zorbel" "AÑO010101AB1/P001;1;10" </dev/null 2>"$dir/err") ||
  fail "an RFC with Ñ exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A3 se guardó correctamente. " ] || fail "an RFC with Ñ printed: $out"

# Bad calls: exit 2 with what to write, nothing run and nothing logged.
logs=$(ls "$dir"/prog/Facturas/Fallo_*.txt | wc -l)
mal() {  # expected text on stderr, then the arguments
  local esperado=$1 rc=0
  shift
  "$dir/prog/zorbel" "$@" </dev/null >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] || fail "zorbel $* exited $rc: $(cat "$dir/out" "$dir/err")"
  grep -qF -- "$esperado" "$dir/err" || fail "zorbel $* said: $(cat "$dir/err")"
}
mal 'se espera un solo argumento' a b
mal 'opción desconocida: -x' -x
mal 'uso: zorbel' --foo
mal 'le falta la "/" entre el RFC del cliente y los productos' XOJI740919U48
mal 'Falta el RFC del cliente antes de la primera "/"' "/P001;1;10"
mal 'Faltan los productos después del RFC del cliente XOJI740919U48: se escribe' "XOJI740919U48/"
mal 'El producto 1 no tiene clave antes de la primera ";"' "XOJI740919U48/;1;10"
[ "$(ls "$dir"/prog/Facturas/Fallo_*.txt | wc -l)" -eq "$logs" ] || fail "a bad call wrote a log"
out=$("$dir/prog/zorbel" "" </dev/null 2>/dev/null)
grep -q '^siguiente_factura: 4$' <<<"$out" || fail "after the bad calls: $out"

echo "black-box runs: 1 passed, 0 failed"
