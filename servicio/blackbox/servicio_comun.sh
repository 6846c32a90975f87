# Shared by the service's black-box scripts, run as
#   SCRIPT ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql ZORBEL_SERVICIO SOURCE_DIR
# The installation of scripts/lib/instalacion_prueba.sh (demo company, local
# PAC, $prog, $dir, fail, admin, q), then:
#   arrancar_servicio [OPTIONS...]  starts zorbel-servicio on $prog on a free
#                                   loopback port: $servicio (pid), $url, $token
#   parar_servicio                  SIGTERM; it must exit 0
#   matar_servicio                  SIGKILL
#   pedir METHOD PATH [BODY [KEY]]  one request with the token: $estado (HTTP
#                                   status), $cuerpo, $encabezados
#   campo EXPR                      a value of $cuerpo's JSON (Python: r["documento"]["folio"])
# Processes are stopped by their pid, never by name.
set -euo pipefail
servicio_exe=$(readlink -f "$5")
fuente=$(readlink -f "$6")
source "$fuente/scripts/lib/instalacion_prueba.sh"
# Debian's python3, where python3-yaml and python3-jsonschema are.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3

servicio="" url="" token=""
parar_todo() {
  if [ -n "$servicio" ]; then
    kill -9 "$servicio" 2>/dev/null || true
    wait "$servicio" 2>/dev/null || true
  fi
  limpiar
}
caja_negra "$1" "$2" "$3" "$4"
trap parar_todo EXIT
fail() {
  echo "FAIL (${motor:-}): $*" >&2
  if [ -s "$dir/servicio.err" ]; then
    echo "--- the service's last lines:" >&2
    tail -n 15 "$dir/servicio.err" >&2
  fi
  exit 1
}

puerto_servicio=""
arrancar_servicio() {
  [ -n "$puerto_servicio" ] ||
    puerto_servicio=$($py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  : >"$dir/servicio.err"
  "$servicio_exe" --carpeta "$prog" --escuchar "127.0.0.1:$puerto_servicio" "$@" \
    </dev/null >"$dir/servicio.out" 2>>"$dir/servicio.err" &
  servicio=$!
  local _
  for _ in $(seq 1 300); do
    grep -q 'atendiendo en' "$dir/servicio.err" && break
    kill -0 "$servicio" 2>/dev/null || { servicio=""; fail "zorbel-servicio did not start"; }
    sleep 0.05
  done
  grep -q "atendiendo en http://127.0.0.1:$puerto_servicio" "$dir/servicio.err" ||
    fail "zorbel-servicio did not say where it listens within 15 s"
  url="http://127.0.0.1:$puerto_servicio"
  token=$(cat "$prog/servicio.token")
}

parar_servicio() {
  local rc=0
  kill -TERM "$servicio"
  wait "$servicio" || rc=$?
  servicio=""
  [ $rc -eq 0 ] || fail "zorbel-servicio stopped by SIGTERM exited $rc"
}

matar_servicio() {
  kill -9 "$servicio" 2>/dev/null || true
  wait "$servicio" 2>/dev/null || true
  servicio=""
}

# pedir METHOD PATH [BODY [KEY [CURL_OPTIONS...]]]
pedir() {
  local metodo=$1 ruta=$2 cuerpo_pedido=${3:-} clave=${4:-}
  shift $(($# < 4 ? $# : 4))
  local opciones=(-s -X "$metodo" -H "Authorization: Bearer $token" -D "$dir/encabezados"
                  -o "$dir/cuerpo" -w '%{http_code}')
  [ -n "$clave" ] && opciones+=(-H "Idempotency-Key: $clave")
  [ -n "$cuerpo_pedido" ] && opciones+=(-H 'Content-Type: application/json' --data-binary "$cuerpo_pedido")
  estado=$(curl "${opciones[@]}" "$@" "$url$ruta") || estado=000
  cuerpo=$(tr -d '\0' <"$dir/cuerpo" 2>/dev/null || true)
  encabezados=$(cat "$dir/encabezados" 2>/dev/null || true)
}

campo() {
  $py -c 'import json, sys
r = json.loads(sys.stdin.read())
v = eval(sys.argv[1])
print(json.dumps(v) if isinstance(v, (dict, list)) else v)' "$1" <<<"$cuerpo"
}

# espera STATUS WHAT: the last answer's status was STATUS.
espera() {
  [ "$estado" = "$1" ] || fail "$2: HTTP $estado, not $1: $cuerpo"
}

# timbres_son_los_guardados: every stamp the local PAC made (its memory:
# "Sello TAB Base64 of the stamped XML" lines) is a stored UUID, and every
# stored UUID one of its stamps: nothing stamped twice, nothing lost.
timbres_son_los_guardados() {
  local sello texto
  while IFS=$'\t' read -r sello texto _; do
    [ "$sello" = cancelacion ] && continue
    base64 -d <<<"$texto" | grep -o '<tfd:TimbreFiscalDigital [^>]*' | grep -o ' UUID="[^"]*"' |
      cut -d'"' -f2 | tr a-f A-F
  done <"$dir/memoria.txt" | sort >"$dir/uuids.pac"
  q "SELECT UPPER(uuid) FROM facturas WHERE uuid IS NOT NULL AND uuid <> ''" | sort >"$dir/uuids.bd"
  cmp -s "$dir/uuids.pac" "$dir/uuids.bd" ||
    fail "the PAC's stamps and the stored UUIDs differ (< PAC only, > books only): $(diff "$dir/uuids.pac" "$dir/uuids.bd" | grep '^[<>]' | head -n 10)"
}
