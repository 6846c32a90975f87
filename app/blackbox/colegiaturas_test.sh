#!/usr/bin/env bash
# A school's tuition invoices: students imported under their customers,
# the tuition line carrying its student in iedu:instEducativas, stamped by
# the local PAC. The stamped XML passes the SAT's schemas (xmllint, when
# there), its cadena is the SAT's transform's, it passes `zorbel-admin
# validar`, and its PDF shows the student. What keeps the deduction from
# holding is refused before anything is stored, each with its sentence.
#   colegiaturas_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql|odbc
# PostgreSQL needs ZORBEL_TEST_PG (scripts/pg-test-server start); without it
# the script exits 77 (skipped).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$@" pdftotext
raiz="$(dirname "${BASH_SOURCE[0]}")/../.."

cat >"$dir/clientes.csv" <<'CSV'
rfc,nombre,regimen,codigo_postal,tipo_persona,uso_cfdi,forma_pago
XAMA620210DQ5,ALBA XKARAJAM MENDEZ,605,01000,fisica,D10,03
MASO451221PM4,MARIA OLIVIA SOSA,612,01000,fisica,D10,
CSV
cat >"$dir/productos.csv" <<'CSV'
clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,colegiatura
COL,COLEGIATURA MENSUAL,86121500,E48,3000,02,exento,si
INS,INSCRIPCION,86121500,E48,1000,02,exento,
CSV
cat >"$dir/alumnos.csv" <<'CSV'
rfc_cliente,nombre,curp,nivel,rvoe,rfc_pago
XAMA620210DQ5,ANA XKARAJAM,PELA150312MDFRPNA9,primaria,09PPR1234X,
MASO451221PM4,PEDRO SOSA,MUNO100101HDFÑRS05,Secundaria,ES-354/2010,
MASO451221PM4,LUISA SOSA,XAXA120101MDFRPN05,preescolar,09PJN0001K,XOJI740919U48
CSV
admin clientes importar "$dir/clientes.csv" >"$dir/imp" 2>&1 || fail "clientes importar: $(cat "$dir/imp")"
admin productos importar "$dir/productos.csv" >"$dir/imp" 2>&1 ||
  fail "productos importar: $(cat "$dir/imp")"
admin alumnos importar "$dir/alumnos.csv" >"$dir/imp" 2>&1 || fail "alumnos importar: $(cat "$dir/imp")"

# The customer's only student, the customer's use D10 and form 03; the
# enrolment fee on its own line carries no student.
emitir colegiatura A1 "XAMA620210DQ5/COL;1;3000/INS;1;1000"
tiene colegiatura 'UsoCFDI="D10"' 'FormaPago="03"' 'xmlns:iedu="http://www.sat.gob.mx/iedu"' \
  'http://www.sat.gob.mx/iedu http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd' \
  '<iedu:instEducativas version="1.0" nombreAlumno="ANA XKARAJAM" CURP="PELA150312MDFRPNA9" nivelEducativo="Primaria" autRVOE="09PPR1234X"/>'
[ "$(grep -o '<iedu:instEducativas' "$dir/colegiatura.xml" | wc -l)" = 1 ] ||
  fail "the enrolment fee's line carries a student too"
! grep -qF 'rfcPago' "$dir/colegiatura.xml" || fail "rfcPago written when the receiver pays"
# A student paid by someone else than the receiver, named by --alumno.
emitir paga A2 --alumno XAXA120101MDFRPN05 --forma 04 "MASO451221PM4/COL;1;2500"
tiene paga 'CURP="XAXA120101MDFRPN05" nivelEducativo="Preescolar"' 'rfcPago="XOJI740919U48"'
# Another use is the school's to issue: the parent only cannot deduct it.
emitir otro_uso A3 --uso G03 --forma 03 --alumno MUNO100101HDFÑRS05 "MASO451221PM4/COL;1;2500"
tiene otro_uso 'UsoCFDI="G03"' 'CURP="MUNO100101HDFÑRS05" nivelEducativo="Secundaria"'

# The SAT's schemas (the test material's, whose catalogues carry their
# values), the CFDI's with the complement's and the stamp's.
xsd=${ZORBEL_FIXTURES:-$raiz/../shared/fixtures}/sat/xsd
if ! command -v xmllint >/dev/null || [ ! -f "$xsd/iedu.xsd" ]; then
  echo "xmllint or the SAT's schemas ($xsd) missing: the schema check is skipped"
else
  cat >"$dir/esquemas.xsd" <<XSD
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:import namespace="http://www.sat.gob.mx/cfd/4" schemaLocation="file://$(readlink -f "$xsd")/cfdv40.xsd"/>
  <xs:import namespace="http://www.sat.gob.mx/iedu" schemaLocation="file://$(readlink -f "$xsd")/iedu.xsd"/>
  <xs:import namespace="http://www.sat.gob.mx/TimbreFiscalDigital" schemaLocation="file://$(readlink -f "$xsd")/TimbreFiscalDigitalv11.xsd"/>
</xs:schema>
XSD
  for nombre in colegiatura paga otro_uso; do
    xmllint --noout --nonet --schema "$dir/esquemas.xsd" "$dir/$nombre.xml" >"$dir/xmllint" 2>&1 ||
      fail "$nombre does not pass the SAT's schemas: $(cat "$dir/xmllint")"
  done
fi
# Its cadena is the SAT's transform's, the student in the middle of it.
xslt=$raiz/testdata/sat/xslt/cadenaoriginal_4_0.xslt
if command -v xsltproc >/dev/null && [ -f "$xslt" ]; then
  for nombre in colegiatura paga; do
    admin cadena "$dir/$nombre.xml" >"$dir/cadena" 2>&1 || fail "cadena $nombre: $(cat "$dir/cadena")"
    xsltproc --nonet "$xslt" "$dir/$nombre.xml" >"$dir/cadena.sat" || fail "xsltproc failed on $nombre"
    [ "$(cat "$dir/cadena")" = "$(cat "$dir/cadena.sat")" ] ||
      fail "the cadena of $nombre is not the SAT's: $(diff "$dir/cadena" "$dir/cadena.sat" | head -5)"
  done
  grep -qF '|1.0|ANA XKARAJAM|PELA150312MDFRPNA9|Primaria|09PPR1234X|' "$dir/cadena.sat" ||
    grep -qF '|1.0|LUISA SOSA|XAXA120101MDFRPN05|Preescolar|09PJN0001K|XOJI740919U48|' \
      "$dir/cadena.sat" || fail "the SAT's cadena lacks the student"
fi
# The PDF shows the student under the tuition's description.
for texto in 'Alumno: ANA XKARAJAM' 'CURP: PELA150312MDFRPNA9' 'Nivel: Primaria · RVOE: 09PPR1234X'; do
  grep -qF -- "$texto" "$dir/colegiatura.txt" || fail "the tuition PDF does not show $texto"
done
grep -qF 'RFC de quien paga: XOJI740919U48' "$dir/paga.txt" || fail "the PDF does not show who pays"

# Refused before anything is stored, each with its sentence.
rechaza() {
  local que=$1 esperado=$2 rc=0 out
  shift 2
  out=$(zorbel "$@" 2>"$dir/err") || rc=$?
  [ "$rc" = 1 ] || fail "$que exited $rc: $out"
  grep -qF -- "$esperado" <<<"$out" || fail "$que said: $out"
}
rechaza "several students" "El cliente MASO451221PM4 tiene varios alumnos: indique con --alumno CURP de cuál es la colegiatura (XAXA120101MDFRPN05 (LUISA SOSA), MUNO100101HDFÑRS05 (PEDRO SOSA))." \
  --forma 03 "MASO451221PM4/COL;1;2500"
rechaza "another customer's student" "El alumno de CURP PELA150312MDFRPNA9 no es del cliente MASO451221PM4; sus alumnos:" \
  --forma 03 --alumno pela150312mdfrpna9 "MASO451221PM4/COL;1;2500"
rechaza "no students" "La factura lleva colegiatura (COL) y el cliente XOJI740919U48 no tiene alumnos: dé de alta al alumno con zorbel-admin alumnos importar." \
  "XOJI740919U48/COL;1;2500"
rechaza "--alumno without tuition" "--alumno PELA150312MDFRPNA9: la factura no lleva productos de colegiatura" \
  --alumno PELA150312MDFRPNA9 "XAMA620210DQ5/INS;1;1000"
rechaza "cash with D10" "Con el uso D10 (colegiaturas) la forma de pago no puede ser 01 (efectivo)" \
  --forma 01 "XAMA620210DQ5/COL;1;3000"
# Stored data edited by hand past the import's checks.
q "UPDATE alumnos SET nivel = 'Licenciatura', rvoe = ' ' WHERE curp = 'PELA150312MDFRPNA9'" >/dev/null
rechaza "a level out of the five" 'Los datos del alumno PELA150312MDFRPNA9 no sirven para el complemento de colegiaturas: el nivel educativo "Licenciatura" no es uno de los cinco' \
  "XAMA620210DQ5/COL;1;3000"
rechaza "no RVOE" "falta el RVOE o la clave de centro de trabajo de la escuela" "XAMA620210DQ5/COL;1;3000"
[ "$(q "SELECT COUNT(*) FROM facturas")" = 3 ] || fail "a refused tuition invoice left something stored"

auditar "$motor"
echo "tuition black-box runs ($motor): passed"
