#!/usr/bin/env bash
# Writes the skin stand-ins into a folder: VtxO07.aws/.ars and VtxO10.aws/.ars, each with one
# colour group per colour file a window may ask for. usage: write-skins.sh <folder>
set -euo pipefail
[ "$#" -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
folder="$1"
mkdir -p -- "$folder"

group() {
    cat <<INI
[$1]
Window=#2b2d31
WindowText=#e6e6e6
Base=#1e1f22
Text=#f0f0f0
Button=#3a3d44
ButtonText=#f0f0f0
Highlight=#3d7bc4
HighlightedText=#ffffff

INI
}
for v in O07 O10; do
    { for c in NormalBlack NormalBlue NormalSilver NormalAqua; do group "$c"; done; } >"$folder/Vtx$v.aws"
    year=2007; [ "$v" = O10 ] && year=2010
    { for c in Black Blue Silver Aqua; do group "Office$year$c"; done; } >"$folder/Vtx$v.ars"
done
