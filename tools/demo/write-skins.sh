#!/usr/bin/env bash
# Writes the skin stand-ins into a folder: VtxO07.aws/.ars and VtxO10.aws/.ars, each with one
# colour group per colour file a window may ask for. usage: write-skins.sh <folder>
# A light face with dark frames: the windows' own dark-red warnings and grey labels need a light
# background to stay readable, and disabled controls get colours of their own so that they look
# disabled during a run.
set -euo pipefail
[ "$#" -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
folder="$1"
mkdir -p -- "$folder"

group() {
    cat <<INI
[$1]
Window=#eef0f3
WindowText=#1b1d21
Base=#ffffff
Text=#14161a
Button=#dde1e7
ButtonText=#14161a
Highlight=#2f6db5
HighlightedText=#ffffff
DisabledWindowText=#8c9096
DisabledText=#8c9096
DisabledButtonText=#8c9096
DisabledBase=#e4e6ea
DisabledButton=#e4e6ea

INI
}
for v in O07 O10; do
    { for c in NormalBlack NormalBlue NormalSilver NormalAqua; do group "$c"; done; } >"$folder/Vtx$v.aws"
    year=2007; [ "$v" = O10 ] && year=2010
    { for c in Black Blue Silver Aqua; do group "Office$year$c"; done; } >"$folder/Vtx$v.ars"
done
