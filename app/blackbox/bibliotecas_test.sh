#!/usr/bin/env bash
# What an invoicing run loads, on each engine, watched by the loader
# (LD_DEBUG=files, dlopen included):
# - no program links a server engine's client or a second TLS stack or
#   directory services beside its OpenSSL (GnuTLS, Kerberos, LDAP, SASL...);
#   the static build's programs need glibc and its unwinder (libgcc_s) alone;
# - a run on SQLite loads no server engine;
# - a run on PostgreSQL: the static build has the engine linked in (libpq
#   without GSSAPI and LDAP) and loads no libpq, no SOCI backend and nothing
#   of the list; the shared build loads Debian's libpq, which brings them: the
#   run says so and what they are (the price of the distribution's build);
# - a run through ODBC loads SOCI's ODBC backend and unixODBC, the program's
#   own side; the driver (psqlODBC) links Debian's libpq and with it the
#   list: that is the driver's, outside the program, and is printed. Anything
#   of the list that the driver did not bring fails.
#   bibliotecas_test.sh ZORBEL ZORBEL_ADMIN PAC_SIMULADOR sqlite|postgresql|odbc estatico|compartido
# The server engines need ZORBEL_TEST_PG; without it they exit 77 (skipped).
set -euo pipefail
enlace=$5
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/instalacion_prueba.sh"
caja_negra "$1" "$2" "$3" "$4"

servidores='libpq\.so|libodbc\.so|libsoci_postgresql|libsoci_odbc'
ajenas='libgnutls|libkrb5|libgssapi|libk5crypto|libldap|liblber|libsasl2|libssh2|librtmp|libnghttp2|libpsl|libcurl|libp11-kit|libhogweed|libnettle'
glibc='^(linux-vdso\.so|libc\.so|libm\.so|ld-linux-x86-64\.so|libpthread\.so|libdl\.so|librt\.so|libgcc_s\.so)'

for exe in "$prog/zorbel" "$prog/zorbel-admin"; do
  nombre=$(basename "$exe")
  if ldd "$exe" | grep -E "$servidores"; then fail "$nombre enlaza un motor de servidor"; fi
  if ldd "$exe" | grep -E "$ajenas"; then fail "$nombre enlaza otra pila TLS o servicios de directorio"; fi
  if [ "$enlace" = estatico ]; then
    otras=$(ldd "$exe" | awk '{ n = split($1, a, "/"); print a[n] }' | grep -Ev "$glibc" || true)
    [ -z "$otras" ] || fail "$nombre (enlace estático) necesita más que glibc y libgcc_s: $otras"
  fi
done

# One invoice, as an ERP runs it.
LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" "$prog/zorbel" "XOJI740919U48/P001;1;100" \
  >"$dir/out" 2>&1 </dev/null || fail "la factura no se emitió: $(cat "$dir/out")"
cat "$dir"/ld.* >"$dir/cargadas"
grep -q 'file=libc\.so' "$dir/cargadas" || fail "LD_DEBUG no registró las bibliotecas"

# Each library loaded and who asked for it ("needed by" or "dynamically
# loaded by"), by base name: LIBRARY PARENT, one a line.
sed -nE 's/.*file=([^ ]+) \[0\];  (needed|dynamically loaded) by ([^ ]+) .*/\1 \3/p' \
  "$dir/cargadas" | awk '{ n = split($1, a, "/"); m = split($2, b, "/"); print a[n], b[m] }' |
  sort -u >"$dir/padres"
cargadas() { awk '{ print $1 }' "$dir/padres" | sort -u | grep -E "$1" || true; }
# del_controlador LIBRARY: whether LIBRARY was brought by the ODBC driver
# (psqlodbc*.so), directly or through what it brought.
del_controlador() {
  local lib=$1 _
  for _ in $(seq 1 20); do
    [[ $lib == psqlodbc* ]] && return 0
    lib=$(awk -v l="$lib" '$1 == l { print $2; exit }' "$dir/padres")
    [ -n "$lib" ] || return 1
  done
  return 1
}

case "$motor/$enlace" in
  sqlite/*)
    [ -z "$(cargadas "$servidores")" ] || fail "una corrida en SQLite cargó un motor de servidor: $(cargadas "$servidores")"
    [ -z "$(cargadas "$ajenas")" ] || fail "una corrida cargó otra pila TLS o servicios de directorio: $(cargadas "$ajenas")"
    ;;
  postgresql/estatico)
    [ -z "$(cargadas "$servidores|libsoci_")" ] || fail "una corrida en PostgreSQL cargó bibliotecas del motor (está enlazado): $(cargadas "$servidores|libsoci_")"
    [ -z "$(cargadas "$ajenas")" ] || fail "una corrida en PostgreSQL cargó otra pila TLS o servicios de directorio: $(cargadas "$ajenas")"
    ;;
  postgresql/compartido)
    [ -n "$(cargadas 'libpq\.so')" ] || fail "una corrida en PostgreSQL no cargó libpq"
    echo "enlace compartido: la libpq de Debian trae $(cargadas "$ajenas" | paste -sd ' ' -)"
    ;;
  odbc/*)
    if [ -z "$(cargadas 'libsoci_odbc')" ] || [ -z "$(cargadas 'libodbc\.so')" ]; then
      fail "una corrida por ODBC no cargó el motor ODBC"
    fi
    [ -n "$(cargadas '^psqlodbc')" ] || fail "una corrida por ODBC no cargó el controlador psqlODBC"
    del=""
    for lib in $(cargadas "$ajenas"); do
      del_controlador "$lib" || fail "$lib no lo trajo el controlador ODBC sino $(awk -v l="$lib" '$1 == l { print $2 }' "$dir/padres")"
      del+=" $lib"
    done
    echo "el controlador psqlODBC trae (suyo, fuera del programa):${del:- nada de la lista}"
    ;;
esac
echo "ok ($motor, enlace $enlace)"
