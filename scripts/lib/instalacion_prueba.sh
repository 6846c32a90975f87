# Shared by scripts/crash-run and scripts/concurrency-run: a throw-away
# program folder on one engine with the demo company, served by the local PAC.
#   instalacion ENGINE ZORBEL ADMIN PAC [PAC options...]   sets $prog, $dir, q()
# The caller traps EXIT to `limpiar`. PostgreSQL needs ZORBEL_TEST_PG; the
# engine "odbc" is the same server reached through the psqlODBC driver.

pac="" esquema="" dir="" prog=""
limpiar() {
  [ -n "$pac" ] && { kill "$pac" 2>/dev/null || true; wait "$pac" 2>/dev/null || true; }
  if [ -n "$esquema" ]; then
    psql "$ZORBEL_TEST_PG" -qtA -c "DROP SCHEMA IF EXISTS $esquema CASCADE" >/dev/null 2>&1 || true
  fi
  [ -n "$dir" ] && rm -rf "$dir"
}

# arrancar_pac [options...]: (re)starts the local PAC on the same port,
# remembering its stamps across restarts.
arrancar_pac() {
  [ -n "$pac" ] && { kill "$pac" 2>/dev/null || true; wait "$pac" 2>/dev/null || true; }
  # Emptied here: the background start's own redirection may come after the
  # first look below, which would then read the previous port line.
  : >"$dir/pac.out"
  ZORBEL_PAC_SIMULADOR_CLAVE=clave-pac "$pac_exe" --puerto "${puerto:-0}" --usuario usuario-pac \
    --segundos 3600 --memoria "$dir/memoria.txt" "$@" >"$dir/pac.out" 2>"$dir/pac.err" &
  pac=$!
  for _ in $(seq 1 400); do grep -q '^puerto=' "$dir/pac.out" 2>/dev/null && break; sleep 0.05; done
  puerto=$(sed -n 's/^puerto=//p' "$dir/pac.out")
  [ -n "$puerto" ] || { echo "the local PAC did not start: $(cat "$dir/pac.err")" >&2; exit 1; }
}

# conexion_odbc LIBPQ_TEXT: the ODBC connection string to the same server
# through the psqlODBC driver as Debian's odbc-postgresql registers it
# (simple "key=value" words, as scripts/pg-test-server gives).
conexion_odbc() {
  local out="Driver={PostgreSQL Unicode};" par
  for par in $1; do
    case $par in
      host=*) out+="Server=${par#host=};" ;;
      port=*) out+="Port=${par#port=};" ;;
      dbname=*) out+="Database=${par#dbname=};" ;;
      user=*) out+="Uid=${par#user=};" ;;
    esac
  done
  echo "$out"
}

instalacion() {
  motor=$1 zorbel_exe=$(readlink -f "$2") admin_exe=$(readlink -f "$3") pac_exe=$4
  shift 4
  dir=$(mktemp -d)
  prog=$dir/prog
  mkdir -p "$prog/Facturas"
  ln -s "$zorbel_exe" "$prog/zorbel"
  ln -s "$admin_exe" "$prog/zorbel-admin"
  local conexion=""
  if [ "$motor" = postgresql ] || [ "$motor" = odbc ]; then
    esquema=zcr_$$
    psql "$ZORBEL_TEST_PG" -qtA -c "CREATE SCHEMA $esquema" >/dev/null
    conexion="$ZORBEL_TEST_PG options='-csearch_path=$esquema'"
  fi
  if [ "$motor" = odbc ]; then
    conexion="$(conexion_odbc "$ZORBEL_TEST_PG")ConnSettings={SET search_path TO $esquema};"
    # Debian registers psqlODBC with its communication log on (a file in
    # /tmp per process): the runs read a copy of the registry with it off.
    if [ -z "${ODBCSYSINI:-}" ] && [ -r /etc/odbcinst.ini ]; then
      mkdir -p "$dir/odbc"
      sed 's/^CommLog=.*/CommLog=0/' /etc/odbcinst.ini >"$dir/odbc/odbcinst.ini"
      export ODBCSYSINI=$dir/odbc
    fi
  fi
  arrancar_pac "$@"
  {
    echo "clave.cifrado=Kx7Qw2Lm9P"
    echo "demo.ruta_facturas=$prog/Facturas"
    echo "demo.url_timbrado=http://127.0.0.1:$puerto/timbrado"
    echo "demo.usuario_pac=usuario-pac"
    echo "demo.clave_pac=clave-pac"
    echo "timbrado.tiempo_espera=5"
    if [ "$motor" = postgresql ] || [ "$motor" = odbc ]; then
      echo "bd.motor=$motor"
      echo "bd.conexion=$conexion"
    fi
  } >"$prog/zorbel.ini"
  "$prog/zorbel-admin" bd crear --demo >"$dir/admin.out" 2>&1 </dev/null ||
    { echo "bd crear --demo: $(cat "$dir/admin.out")" >&2; exit 1; }
  # Enough stamps for long runs.
  "$prog/zorbel-admin" timbres agregar 100000 >/dev/null 2>&1 </dev/null || true
}

factura() { "$prog/zorbel" "XOJI740919U48/P001;2;150.50/P002;1;99" </dev/null 2>>"$dir/err"; }

# auditar LABEL: prints the audit; fails the script when it is not clean.
auditar() {
  local out rc=0
  out=$("$prog/zorbel-admin" auditar </dev/null 2>&1) || rc=$?
  echo "$1: $(tail -n 1 <<<"$out")"
  if [ $rc -ne 0 ]; then
    echo "$out" | head -n 20 >&2
    exit 1
  fi
}

# binarios "$@": ZORBEL ADMIN PAC from --bin, else built in build/ci.
binarios() {
  if [ "${1:-}" = --bin ]; then
    BIN=("$2" "$3" "$4")
    return 4
  fi
  build "$ROOT/build/ci" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- zorbel zorbel-admin zorbel-pac-simulador >/dev/null
  BIN=("$ROOT/build/ci/app/zorbel" "$ROOT/build/ci/admin/zorbel-admin" "$ROOT/build/ci/tools/zorbel-pac-simulador")
  return 0
}

# The start of a black-box script run as
#   SCRIPT ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql|odbc
# caja_negra "$@" [pdftotext]: PostgreSQL without ZORBEL_TEST_PG, or a
# missing pdftotext when it is named, is a skip (exit 77); otherwise the
# installation is made (removed at exit) and fail, admin, zorbel (in UTC)
# and q (SQL on the installation's database) are defined.
caja_negra() {
  motor=$4
  if [ "$motor" != sqlite ] && [ -z "${ZORBEL_TEST_PG:-}" ]; then
    echo "ZORBEL_TEST_PG is not set: the $motor runs are skipped (scripts/pg-test-server start)"
    exit 77
  fi
  if [ "${5:-}" = pdftotext ] && ! command -v pdftotext >/dev/null; then
    echo "pdftotext is missing (poppler-utils)"
    exit 77
  fi
  trap limpiar EXIT
  instalacion "$motor" "$1" "$2" "$3"
}
fail() { echo "FAIL (${motor:-}): $*" >&2; exit 1; }
admin() { "$prog/zorbel-admin" "$@" </dev/null; }
zorbel() { TZ=UTC "$prog/zorbel" "$@" </dev/null; }
q() {
  if [ "$motor" = postgresql ] || [ "$motor" = odbc ]; then
    psql "$ZORBEL_TEST_PG options='-csearch_path=$esquema'" -qtA -c "$1"
  else
    sqlite3 "$prog/zorbel.db" "$1"
  fi
}

# emitir NAME FOLIO ZORBEL_ARGS...: issues; the run must say the invoice
# FOLIO was saved, its stamped file pass `zorbel-admin validar` and its PDF
# exist. Keeps the XML and the PDF's text in $dir/NAME.xml and .txt.
emitir() {
  local nombre=$1 folio=$2 out
  shift 2
  out=$(zorbel "$@" 2>"$dir/err") || fail "$nombre exited $?: $out $(cat "$dir/err")"
  emitido "$nombre" "$folio" "$out"
}

# emitido NAME FOLIO OUT: the checks of `emitir` on a document already issued
# (by zorbel or zorbel-admin) whose final text was OUT.
emitido() {
  local nombre=$1 folio=$2 out=$3 documento
  local base="$prog/Facturas/EKU9003173C9 - ${folio}__Timbrado"
  # The final text names the document by its kind.
  case $(grep -o 'TipoDeComprobante="[A-Z]"' "$base.xml" 2>/dev/null | head -1) in
    *'"P"') documento="El recibo de pago" ;;
    *'"E"') documento="La nota de crédito" ;;
    *) documento="La factura" ;;
  esac
  [ "$out" = "$documento: $folio se guardó correctamente. " ] || fail "$nombre printed: $out"
  cp "$base.xml" "$dir/$nombre.xml"
  admin validar "$base.xml" >"$dir/validar" 2>&1 ||
    fail "$nombre does not pass validar: $(cat "$dir/validar")"
  [ -s "$base.pdf" ] || fail "$nombre has no PDF"
  pdftotext -layout "$base.pdf" "$dir/$nombre.txt"
}

# tiene NAME TEXT...: the stamped XML of NAME holds every TEXT.
tiene() {
  local nombre=$1
  shift
  for t in "$@"; do grep -qF -- "$t" "$dir/$nombre.xml" || fail "$nombre lacks $t"; done
}
