#!/usr/bin/env bash
# Every version of a shipped layout that a program ever carried, other than
# today's, is listed in printing/disenos/anteriores.sha256, so that bd migrar
# replaces it in a folder where nobody edited it. Needs the repository's history.
#   disenos_anteriores_test.sh SOURCE_DIR
set -euo pipefail
src=$1
if ! git -C "$src" rev-parse --git-dir >/dev/null 2>&1 ||
   [ "$(git -C "$src" rev-parse --is-shallow-repository)" = true ]; then
  echo "SKIP: $src has no full git history"
  exit 77
fi
lista="$src/printing/disenos/anteriores.sha256"
faltan=0
for archivo in "$src"/printing/disenos/*.zrl; do
  nombre=$(basename "$archivo")
  hoy=$(sha256sum <"$archivo" | cut -c1-64)
  for commit in $(git -C "$src" log --format=%H -- "printing/disenos/$nombre"); do
    resumen=$(git -C "$src" show "$commit:printing/disenos/$nombre" 2>/dev/null | sha256sum | cut -c1-64) ||
      continue
    [ "$resumen" = "$hoy" ] && continue
    if ! grep -q "^$resumen  $nombre\$" "$lista"; then
      echo "FAIL: $nombre of commit $commit ($resumen) is not in $lista" >&2
      faltan=1
    fi
  done
done
[ $faltan -eq 0 ] && echo "every earlier version of the shipped layouts is known"
exit $faltan
