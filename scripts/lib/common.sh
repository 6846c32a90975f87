# Shared by the scripts: the project root, the Debian packages the project
# needs, and their installation (skipped when all are there).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev openssl libxml2-dev libxml2-utils libxmlsec1-dev libxmlsec1-openssl xmlsec1 libsoci-dev libsqlite3-dev sqlite3 libpq-dev
  libcpp-httplib-dev nlohmann-json3-dev libhpdf-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  postgresql
  libsoci-postgresql4.0 unixodbc unixodbc-dev libsoci-odbc4.0 odbc-postgresql tdsodbc sqlfluff
  xsltproc libxslt1-dev zbar-tools libzbar-dev poppler-utils python3
  curl python3-yaml python3-jsonschema
  clang libclang-rt-14-dev
  qt6-base-dev
  locales
  ccache
)
BENCH_PACKAGES=(libbenchmark-dev libqrencode-dev)
# The Windows build (scripts/windows): the MinGW-w64 cross compilers, wine to
# run what they build, NSIS for the installer, zlib for Windows, and what
# unpacks and prepares Debian's source packages (tclsh makes SQLite's single
# source file).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 nsis libz-mingw-w64-dev dpkg-dev xz-utils tcl)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# build_estatico DIR [cmake options...]: whether the build in DIR is the
# static one (-DZORBEL_ESTATICO, ON unless the options or DIR's cache say
# OFF; a cross build never is).
build_estatico() {
  local dir=$1 o valor=""
  shift
  for o in "$@"; do
    case $o in
      -DZORBEL_ESTATICO=* | -DZORBEL_ESTATICO:BOOL=*) valor=${o#*=} ;;
      -DCMAKE_TOOLCHAIN_FILE=*) return 1 ;;
    esac
  done
  if [ -z "$valor" ] && [ -f "$dir/CMakeCache.txt" ]; then
    valor=$(sed -n 's/^ZORBEL_ESTATICO:BOOL=//p' "$dir/CMakeCache.txt")
  fi
  case ${valor^^} in "" | ON | 1 | TRUE | YES | Y) return 0 ;; *) return 1 ;; esac
}

# build DIR [cmake options...] [-- targets...]: configures and builds into DIR
# (every target unless some are named). The static build first prepares the
# libraries it builds from Debian's sources (scripts/lib/estatico; minutes
# the first time, a second after), and says how long that took.
build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  if build_estatico "$dir" "${options[@]}"; then
    local t0=$SECONDS registro="$ROOT/build/estatico.log"
    mkdir -p "$ROOT/build"
    if ! "$ROOT/scripts/lib/estatico" >"$registro" 2>&1; then
      tail -n 30 "$registro" >&2
      echo "the static libraries could not be built (log: $registro); -DZORBEL_ESTATICO=OFF builds on Debian's shared libraries" >&2
      return 1
    fi
    echo "== static libraries (scripts/lib/estatico): ready in $((SECONDS - t0)) s"
  fi
  # ccache keeps compiled objects across builds and clones: a second build
  # of unchanged sources, or the same sources in another clone, is a copy.
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$ROOT")}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
