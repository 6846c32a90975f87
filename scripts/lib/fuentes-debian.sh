# shellcheck shell=bash
# Libraries built from Debian's source packages into a prefix of static
# archives, shared by scripts/windows (cross-built for Windows) and
# scripts/lib/estatico.sh (the Linux programs' static build). Sourced after
# common.sh; the caller sets:
#   FUENTES  where Debian's source packages are downloaded
#   OBRA     scratch: unpacked sources and build folders
#   PREFIX   the static libraries, headers and .pc files
#   SELLOS   what each library in PREFIX was built from
#   COMPILADOR  the compiler and its version (part of every stamp)
#   JOBS     parallel jobs
#   RECETA, SOBRE  (associative) each library's recipe version and the
#                  libraries it is built on
#   CONFIGURE_HOST (array) what autotools' configure is told of the target
#   CMAKE_PREFIJO  (array) what CMake is told of the target (a toolchain)
#   and defines build_NAME for each library it builds that is not here.

declare -A VERSION=()
TIEMPOS=()
CONFIGURE_HOST=("${CONFIGURE_HOST[@]}")
CMAKE_PREFIJO=("${CMAKE_PREFIJO[@]}")

# phase NAME: closes the phase that was running (its time goes to the
# summary) and opens the next.
PHASES=()
phase_name=""
phase_start=$SECONDS
phase() {
  [ -n "$phase_name" ] && PHASES+=("$(printf '%-44s %4d min %02d s' "$phase_name" $(((SECONDS - phase_start) / 60)) $(((SECONDS - phase_start) % 60)))")
  phase_name=$1
  phase_start=$SECONDS
  [ -n "$1" ] && echo "== $1"
  return 0
}
summary() {
  phase ""
  echo "== time per phase"
  printf '  %s\n' "${PHASES[@]}"
  printf '  %-44s %4d min %02d s\n' "whole run" $((SECONDS / 60)) $((SECONDS % 60))
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# deb_src_entries: a deb-src entry beside each of the machine's own deb
# entries (same archives, suites and components), in a file of ours, so
# that apt-get source works. Nothing is written when the machine can already
# fetch sources.
deb_src_entries() {
  LISTA=/etc/apt/sources.list.d/zorbel-fuentes.sources
  if ! apt-get source --print-uris openssl >/dev/null 2>&1; then
    entradas=$(
      # deb822 files: every stanza of Types deb, as deb-src.
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] && [ "$f" != "$LISTA" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
               sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
      done
      # One-line files: each "deb [options] URI suite components..." line.
      for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        awk '$1 == "deb" {
               i = 2; extra = ""
               if ($2 ~ /^\[/) {  # [key=value ...]: the keys deb822 spells otherwise
                 for (; ; i++) {
                   o = $i; gsub(/^\[|\]$/, "", o)
                   k = o; sub(/=.*/, "", k); v = o; sub(/^[^=]*=/, "", v)
                   if (k == "signed-by") extra = extra "Signed-By: " v "\n"
                   else if (k == "arch") extra = extra "Architectures: " v "\n"
                   if ($i ~ /\]$/) break
                 }
                 i++
               }
               printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
               for (j = i + 2; j <= NF; j++) printf " %s", $j
               printf "\n%s\n", extra }' "$f"
      done)
    if [ -z "$entradas" ]; then
      echo "no deb entries in /etc/apt/sources.list*: cannot add deb-src entries" >&2
      exit 1
    fi
    printf '# Written by Zorbel (scripts/lib/fuentes-debian.sh): the deb entries of this machine, as deb-src.\n\n%s\n' \
      "$entradas" | as_root tee "$LISTA" >/dev/null
    as_root apt-get update -qq
  fi
}

# fetch SOURCE [SOURCE=VERSION]: downloads Debian's source package SOURCE
# (of that version when given) into fuentes/ (once per version) and prints
# its version. DSCS holds the names of the .dsc files APT would fetch now,
# one a line.
fetch() {
  local src=$1 pedido=${2:-$1} dsc version
  dsc=$(grep -m 1 "^${src//./\\.}_" <<<"$DSCS" || true)
  [ -n "$dsc" ] || { echo "apt-get source knows no $src" >&2; return 1; }
  version=${dsc#"${src}_"}
  version=${version%.dsc}
  local base=$FUENTES/${src}_$version
  if [ ! -e "$base.dsc" ] && [ ! -e "$base.sin-parches" ]; then
    if ! (cd "$FUENTES" && apt-get source --download-only --only-source "$pedido" \
            >"$FUENTES/$src.log" 2>&1); then
      # Some files of packages updated by security releases (the .dsc, the
      # Debian patch tarball) answer 404 on the mirrors; the upstream tarball
      # alone is then what is built, and this version is not asked for again.
      if grep -q '404' "$FUENTES/$src.log" &&
         compgen -G "$FUENTES/${src}_${version%-*}.orig.tar.[gx]z" >/dev/null; then
        echo "   $src $version: Debian's patches are not on the mirror; upstream's sources alone" >&2
        : >"$base.sin-parches"
      else
        tail -n 5 "$FUENTES/$src.log" >&2
        echo "could not download the sources of $src $version (log: $FUENTES/$src.log)" >&2
        return 1
      fi
    fi
  fi
  echo "$version"
}

# unpack SOURCE VERSION: a fresh tree of the sources in obra/SOURCE, with
# Debian's patches applied when its patch tarball was downloaded.
unpack() {
  local src=$1 version=$2 upstream=${2%-*}
  upstream=${upstream#*:}
  rm -rf "${OBRA:?}/$src" "$OBRA/$src.tmp"
  mkdir -p "$OBRA/$src.tmp"
  local dsc=$FUENTES/${src}_${version#*:}.dsc
  if [ -e "$dsc" ] && ls "$FUENTES/${src}_${version#*:}".debian.tar.* >/dev/null 2>&1; then
    dpkg-source --no-check -x "$dsc" "$OBRA/$src" >/dev/null
    rm -f "$OBRA"/*.tar.*  # dpkg-source's links to the tarballs
  else
    local orig
    orig=$(compgen -G "$FUENTES/${src}_${upstream}.orig.tar.[gx]z" ||
           compgen -G "$FUENTES/${src}_${version#*:}.tar.[gx]z")
    orig=${orig%%$'\n'*}
    tar -xf "$orig" -C "$OBRA/$src.tmp"
    mv "$OBRA/$src.tmp"/* "$OBRA/$src"
  fi
  rm -rf "$OBRA/$src.tmp"
}

# fetch_all SOURCE[=VERSION]...: downloads each source package (fetch) and
# records its version in VERSION; fails when one cannot be downloaded.
fetch_all() {
  local pedido src
  DSCS=$(apt-get source --print-uris --only-source "$@" 2>/dev/null |
         awk '$2 ~ /\.dsc$/ { print $2 }')
  for pedido in "$@"; do
    src=${pedido%%=*}
    VERSION[$src]=$(fetch "$src" "$pedido") || return 1
    echo "   $src ${VERSION[$src]}"
  done
}

# stamp SOURCE: what SOURCE is built from: its version, its recipe, the
# compiler, and the stamps of the libraries it is built on.
stamp() {
  local src=$1 d
  echo "$src ${VERSION[$src]} receta ${RECETA[$src]} $COMPILADOR"
  for d in ${SOBRE[$src]:-}; do stamp "$d"; done
}

# dependency SOURCE: builds SOURCE (build_SOURCE below) unless its stamp in
# the prefix says it is already there as it would be built now.
dependency() {
  local src=$1 want t0=$SECONDS
  want=$(stamp "$src")
  if [ -e "$SELLOS/$src" ] && [ "$(cat "$SELLOS/$src")" = "$want" ]; then
    echo "   $src ${VERSION[$src]}: already built"
    return
  fi
  echo "   $src ${VERSION[$src]}: building"
  rm -f "$SELLOS/$src"
  local log=$OBRA/$src.log
  # The build runs in a subshell of its own with errexit on (an "if" around
  # it would switch errexit off inside).
  local rc
  set +e
  (set -e; "build_${src//[.-]/_}" "${VERSION[$src]}") >"$log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "the build of $src failed; its whole log: $log" >&2
    exit 1
  fi
  echo "$want" >"$SELLOS/$src"
  rm -rf "${OBRA:?}/$src"
  TIEMPOS+=("$(printf '%-14s %-22s %4d s' "$src" "${VERSION[$src]}" $((SECONDS - t0)))")
}

# Debian's patches leave some Makefile.am newer than its Makefile.in: make
# would run automake (of another version) again. The generated files that
# come with the sources are used as they are.
NOREGEN=(ACLOCAL=true AUTOMAKE=true AUTOCONF=true AUTOHEADER=true)

cmake_prefijo() {  # cmake_prefijo SOURCE_DIR BUILD_DIR [options...]
  local s=$1 b=$2
  shift 2
  cmake -S "$s" -B "$b" -G Ninja "${CMAKE_PREFIJO[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$b" -j"$JOBS"
  cmake --install "$b"
}

# The recipes both prefixes share. LIBXML2_CONFIGURE (array) adds what one
# target needs to libxml2's configure line; HTTPLIB_LIBS is what cpp-httplib's .pc
# asks to link beside OpenSSL and zlib.
LIBXML2_CONFIGURE=("${LIBXML2_CONFIGURE[@]}")

# XML without ICU, lzma, zlib or the network: the program hands libxml2 its
# documents in memory, UTF-8.
build_libxml2() {
  unpack libxml2 "$1"
  cd "$OBRA/libxml2"
  [ -x configure ] || NOCONFIGURE=1 ./autogen.sh
  ./configure "${CONFIGURE_HOST[@]}" --prefix="$PREFIX" --disable-shared \
    --enable-static --without-python --without-icu --without-lzma --without-zlib \
    --without-http --without-ftp --without-debug "${LIBXML2_CONFIGURE[@]}"
  make "${NOREGEN[@]}" -j"$JOBS" libxml2.la
  make "${NOREGEN[@]}" install-libLTLIBRARIES install-data-am
  make "${NOREGEN[@]}" -C include install
}

build_libharu() {
  unpack libharu "$1"
  cmake_prefijo "$OBRA/libharu" "$OBRA/libharu/obra" -DLIBHPDF_EXAMPLES=OFF \
    -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON
  # Its install also copies the zlib it found, its bindings and its notes.
  rm -rf "${PREFIX:?}"/{if,CHANGES,INSTALL,README} "$PREFIX"/lib/libz.*
  # The library is libhpdfs.a when static; programs look for hpdf.
  cp "$PREFIX/lib/libhpdfs.a" "$PREFIX/lib/libhpdf.a"
}

# Signing uses only the XML signature core and its OpenSSL backend: no
# transforms through libxslt, no other crypto engine, no loadable engines.
build_xmlsec1() {
  unpack xmlsec1 "$1"
  cd "$OBRA/xmlsec1"
  # OpenSSL from the prefix, or (OPENSSL_DEBIAN=1) Debian's, found by pkg-config.
  local openssl=(--with-openssl="$PREFIX")
  if [ "${OPENSSL_DEBIAN:-0}" = 1 ]; then openssl=(); fi
  ./configure "${CONFIGURE_HOST[@]}" --prefix="$PREFIX" --disable-shared \
    --enable-static --disable-apps --disable-docs --disable-crypto-dl --disable-apps-crypto-dl \
    "${openssl[@]}" --without-gnutls --without-gcrypt --without-nss \
    --without-nspr --without-libxslt --with-libxml="$PREFIX" \
    CPPFLAGS="-I$PREFIX/include -DLIBXML_STATIC -DXMLSEC_STATIC"
  make "${NOREGEN[@]}" -j"$JOBS" -C src
  make "${NOREGEN[@]}" -C src install
  make "${NOREGEN[@]}" -C include install
  make "${NOREGEN[@]}" install-pkgconfigDATA
  # Users of the static library must say so (else its headers declare every
  # function as imported from a DLL); pkg-config --cflags does not read
  # Cflags.private.
  sed -i '/^Cflags:/s/$/ -DXMLSEC_STATIC/' "$PREFIX"/lib/pkgconfig/xmlsec1*.pc
}

# The library is one header, compiled into the program on its OpenSSL; only
# its .pc file is written.
build_cpp_httplib() {
  unpack cpp-httplib "$1"
  install -m 644 "$OBRA/cpp-httplib/httplib.h" "$PREFIX/include/"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/cpp-httplib.pc" <<EOT
prefix=$PREFIX
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library
Version: ${1%-*}
Requires: openssl >= 1.1.1, zlib
Libs: $HTTPLIB_LIBS
Cflags: -I\${includedir} -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT
EOT
}
