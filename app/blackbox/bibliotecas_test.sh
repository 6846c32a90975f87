#!/usr/bin/env bash
# A run on SQLite loads no client library of the server engines: neither the
# programs nor what they load at run time bring libpq, unixODBC or SOCI's
# PostgreSQL and ODBC backends (nor, with them, Kerberos, LDAP, SASL...).
# Nor does any run load a second TLS stack or directory services beside the
# OpenSSL the programs use (GnuTLS, Kerberos, LDAP, SASL, ssh2, rtmp...).
#   bibliotecas_test.sh ZORBEL ZORBEL_ADMIN
set -euo pipefail
zorbel=$(realpath "$1") admin=$(realpath "$2")
servidores='libpq\.so|libodbc\.so|libsoci_postgresql|libsoci_odbc'
ajenas='libgnutls|libkrb5|libgssapi|libk5crypto|libldap|liblber|libsasl2|libssh2|librtmp|libnghttp2|libpsl|libcurl|libp11-kit|libhogweed|libnettle'

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FALLA: $*" >&2
  exit 1
}

for exe in "$zorbel" "$admin"; do
  if ldd "$exe" | grep -E "$servidores"; then fail "$(basename "$exe") enlaza un motor de servidor"; fi
  if ldd "$exe" | grep -E "$ajenas"; then fail "$(basename "$exe") enlaza otra pila TLS o servicios de directorio"; fi
done

# What a run really loads, dlopen included: the set-up of a SQLite database.
mkdir -p "$dir/prog"
ln -s "$admin" "$dir/prog/zorbel-admin"
echo "clave.cifrado=Kx7Qw2Lm9P" >"$dir/prog/zorbel.ini"
LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" "$dir/prog/zorbel-admin" bd crear --demo \
  >/dev/null </dev/null || fail "bd crear --demo no terminó"
cat "$dir"/ld.* >"$dir/cargadas"
grep -q 'libsoci_sqlite3' "$dir/cargadas" || fail "LD_DEBUG no registró las bibliotecas"
if grep -E "file=[^ ]*($servidores)" "$dir/cargadas"; then fail "una corrida en SQLite cargó un motor de servidor"; fi
if grep -E "file=[^ ]*($ajenas)" "$dir/cargadas"; then fail "una corrida cargó otra pila TLS o servicios de directorio"; fi
echo "ok"
