#!/usr/bin/env bash
# What the program's start costs in its own pages: the tables carried in the
# program (catalogues, schemas, cadena templates, the SQL of the catalogues
# an empty database loads) are constant data the
# loader neither relocates nor the start-up code builds, so that a run only
# touches the pages it reads.
#   arranque_test.sh ZORBEL
set -euo pipefail
zorbel=$(realpath "$1")
fail() {
  echo "FALLA: $*" >&2
  exit 1
}

# Data written by the loader at every start (pointers relocated to where the
# program was loaded): a few KB of small tables of ours, never the
# catalogues. Counted by our symbols in .data.rel.ro: in the static build the
# section also holds the libraries' own tables (OpenSSL's, libxml2's), which
# the shared build's libraries relocate in their own pages all the same.
seccion=$(readelf -SW "$zorbel" | sed -n 's/^ *\[ *\([0-9]*\)\] \.data\.rel\.ro .*/\1/p')
[ -n "$seccion" ] || fail "readelf no encontró .data.rel.ro"
rel_ro=$(readelf -sW -C "$zorbel" | awk -v s="$seccion" '$7 == s && /zorbel::/ { t += $3 } END { print t + 0 }')
[ "$rel_ro" -gt 0 ] || fail "no se hallaron símbolos del programa en .data.rel.ro (¿sin tabla de símbolos?)"
[ "$rel_ro" -lt 65536 ] || fail "las tablas del programa en .data.rel.ro ocupan $rel_ro bytes: alguna tabla grande se reubica al arrancar"

# Still a position-independent executable (loaded at a random address).
readelf -hW "$zorbel" | grep -q 'Type:.*DYN' || fail "el programa dejó de ser PIE"

# No start-up code builds the carried tables.
if nm "$zorbel" | grep -E '_GLOBAL__sub_I_.*(kPlantillas|kCatalogos|kEsquemas|kTextosCatalogos)'; then
  fail "una tabla incrustada se construye al arrancar"
fi
echo "ok"
