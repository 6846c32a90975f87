#!/usr/bin/env bash
# A definitive export of goods (Exportacion 02) with the ComercioExterior 2.0
# complement: the company's address by the SAT's keys, a foreign customer
# with its whole address, products with their customs data; an invoice in
# USD with two merchandises, one product on two lines (one Mercancia with
# the sums), passes the SAT's schemas (xmllint), gives the SAT's cadena
# (xsltproc), passes `zorbel-admin validar` and prints the export block. What
# cannot be issued is refused before anything is stored, each with its
# sentence.
#   exportacion_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext

cat >"$dir/clientes.csv" <<'CSV'
rfc,numero,nombre,regimen,codigo_postal,uso_cfdi,residencia_fiscal,num_reg_id_trib,calle,numero_exterior,municipio,estado
XEXX010101000,901,ACME TRADING INC,616,78701,S01,USA,123456789,CONGRESS AVE,500,AUSTIN,TX
XEXX010101000,902,SIN DOMICILIO LLC,616,10001,S01,USA,987654321,,,,
CSV
cat >"$dir/productos.csv" <<'CSV'
clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,fraccion_arancelaria,unidad_aduana,factor_aduana
TEQ,TEQUILA 750 ML,50202203,H87,12.50,02,0,2208900300,08,0.75
MIEL,MIEL DE ABEJA,50192300,KGM,7.25,02,0,0409000100,01,
SINF,ARTESANIA SIN FRACCION,60121000,H87,10,02,0,,,
CSV
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"
admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 ||
  fail "productos importar: $(cat "$dir/imp")"
# A postal code off the country's pattern is refused at import; a state by
# its name is taken there (an invoice of services carries none) and refused
# by the export, which needs the c_Estado key.
cat >"$dir/malos.csv" <<'CSV'
rfc,numero,nombre,regimen,codigo_postal,uso_cfdi,residencia_fiscal,num_reg_id_trib,calle,estado
XEXX010101000,903,MAPLE LTD,616,K1A 0B1,S01,CAN,123456789,WELLINGTON ST,Ontario
XEXX010101000,904,ACME WEST,616,9021,S01,USA,123456789,SUNSET BLVD,CA
CSV
admin clientes importar "$dir/malos.csv" >"$dir/imp" 2>&1 && fail "a bad postal code was taken"
grep -qF 'renglón 3: el domicilio del cliente extranjero: el código postal 9021 no tiene la forma de los de USA' \
  "$dir/imp" || fail "clientes importar said: $(cat "$dir/imp")"
grep -qF 'altas: 1' "$dir/imp" || fail "clientes importar said: $(cat "$dir/imp")"
facturas() { find "$prog/Facturas" -name '*__Timbrado.xml' | wc -l; }

# rechazo TEXT ZORBEL_ARGS...: the run exits 1 or 2, says TEXT, stamps nothing.
rechazo() {
  local texto=$1 rc=0 out antes
  shift
  antes=$(facturas)
  out=$(zorbel "$@" 2>&1) || rc=$?
  [ "$rc" = 1 ] || [ "$rc" = 2 ] || fail "$* exited $rc: $out"
  grep -qF -- "$texto" <<<"$out" || fail "$* said: $out"
  [ "$(facturas)" = "$antes" ] || fail "$* stamped an invoice"
}
usd=(--cliente 901 --moneda USD --tipo-cambio 17.25 --exportacion 02 --incoterm FOB)
# The company's address is not set yet.
rechazo "El domicilio de la empresa, que lleva la factura de exportación" "${usd[@]}" \
  "XEXX010101000/TEQ;10;12.50"
admin empresa fijar --calle "AV JUAREZ" --numero-exterior 100 --cve-estado XYZ >"$dir/emp" 2>&1 &&
  fail "a state key outside c_Estado was taken"
grep -qF 'no es de c_Estado de México' "$dir/emp" || fail "empresa fijar said: $(cat "$dir/emp")"
admin empresa fijar --calle "AV JUAREZ" --numero-exterior 100 --cve-estado HID \
  --cve-municipio 048 --cve-localidad 03 >"$dir/emp" 2>&1 || fail "empresa fijar: $(cat "$dir/emp")"

rechazo "--exportacion: este programa emite facturas sin exportación (01) y de exportación definitiva" \
  --cliente 901 --exportacion 03 "XEXX010101000/TEQ;1;12.50"
rechazo "--exportacion 02: indique el término de comercio internacional con --incoterm" \
  --cliente 901 --moneda USD --tipo-cambio 17.25 --exportacion 02 "XEXX010101000/TEQ;1;12.50"
rechazo "--exportacion 02: la factura en MXN necesita los pesos por dólar del día" \
  --cliente 901 --exportacion 02 --incoterm FOB "XEXX010101000/TEQ;1;12.50"
rechazo "CCE160: Falta la fracción arancelaria del producto SINF" "${usd[@]}" \
  "XEXX010101000/SINF;1;10"
rechazo 'el estado "Ontario" no es una clave de c_Estado de CAN (por ejemplo ON, QC, BC) (CCE139)' \
  --cliente 903 --moneda USD --tipo-cambio 17.25 --exportacion 02 --incoterm FOB \
  "XEXX010101000/TEQ;1;12.50"
rechazo "El domicilio del cliente extranjero 902 (SIN DOMICILIO LLC) está incompleto" \
  --cliente 902 --moneda USD --tipo-cambio 17.25 --exportacion 02 --incoterm FOB \
  "XEXX010101000/TEQ;1;12.50"

out=$(zorbel "${usd[@]}" --observaciones "EMBARQUE 1" \
  "XEXX010101000/TEQ;10;12.50/MIEL;20;7.25/TEQ;4;12.50" 2>"$dir/err") ||
  fail "the export invoice exited $?: $out $(cat "$dir/err")"
[ "$out" = "La factura: A1 se guardó correctamente. " ] || fail "the export invoice printed: $out"
base="$prog/Facturas/EKU9003173C9 - A1__Timbrado"
admin validar "$base.xml" >"$dir/validar" 2>&1 || fail "validar: $(cat "$dir/validar")"
# 14 × 0.75 = 10.5 litres of TEQ worth 175.00 USD; 20 kg of MIEL worth 145.00.
for t in 'Exportacion="02"' 'NoIdentificacion="TEQ"' 'Moneda="USD"' \
  '<cce20:ComercioExterior Version="2.0" ClaveDePedimento="A1" CertificadoOrigen="0" Incoterm="FOB" Observaciones="EMBARQUE 1" TipoCambioUSD="17.250000" TotalUSD="320.00">' \
  '<cce20:Domicilio Calle="AV JUAREZ" NumeroExterior="100" Localidad="03" Municipio="048" Estado="HID" Pais="MEX"' \
  '<cce20:Receptor NumRegIdTrib="123456789"><cce20:Domicilio Calle="CONGRESS AVE" NumeroExterior="500" Municipio="AUSTIN" Estado="TX" Pais="USA" CodigoPostal="78701"/>' \
  '<cce20:Mercancia NoIdentificacion="TEQ" FraccionArancelaria="2208900300" CantidadAduana="10.500" UnidadAduana="08" ValorUnitarioAduana="16.666667" ValorDolares="175.00"/>' \
  '<cce20:Mercancia NoIdentificacion="MIEL" FraccionArancelaria="0409000100" CantidadAduana="20.000" UnidadAduana="01" ValorUnitarioAduana="7.250000" ValorDolares="145.00"/>'; do
  grep -qF -- "$t" "$base.xml" || fail "the stamped XML lacks $t"
done
[ "$(grep -o '<cce20:Mercancia ' "$base.xml" | wc -l)" = 2 ] || fail "not two merchandises"

datos="$(dirname "${BASH_SOURCE[0]}")/../../testdata/sat"
if command -v xmllint >/dev/null; then
  xmllint --noout --nonet --schema "$datos/xsd/cfdi-bundle.xsd" "$base.xml" >"$dir/xsd" 2>&1 ||
    fail "the export invoice does not pass the SAT's schemas: $(cat "$dir/xsd")"
fi
if command -v xsltproc >/dev/null; then
  admin cadena "$base.xml" >"$dir/cadena" 2>&1 || fail "cadena: $(cat "$dir/cadena")"
  xsltproc --nonet "$datos/xslt/cadenaoriginal_4_0.xslt" "$base.xml" >"$dir/cadena.sat" ||
    fail "xsltproc failed on the export invoice"
  [ "$(cat "$dir/cadena")" = "$(cat "$dir/cadena.sat")" ] ||
    fail "the cadena is not the SAT's: $(diff "$dir/cadena" "$dir/cadena.sat" | head -5)"
  grep -qF '|2.0|A1|0|FOB|EMBARQUE 1|17.250000|320.00|' "$dir/cadena" ||
    fail "the cadena lacks the complement: $(cat "$dir/cadena")"
fi

pdftotext -layout "$base.pdf" "$dir/a1.txt"
for t in 'Incoterm: FOB' 'Clave de pedimento: A1' 'Tipo de cambio USD: 17.250000' \
  'Total USD: 320.00' '2208900300' 'Cantidad en aduana: 10.500 (unidad 08)' '175.00' 'Observaciones: EMBARQUE 1'; do
  grep -qF -- "$t" "$dir/a1.txt" || fail "the PDF does not show $t"
done

auditar "$motor"
echo "goods exports black-box runs ($motor): passed"
