#!/usr/bin/env bash
# Lays out a demo server folder for the database converter:
#   <demo>/Rovu/VtxDB.vdb                            current database, version 2.9.7
#   <demo>/Rovu/Converter/DrevikDadirRovuDBConverter the converter, when it is built
#   <demo>/Rovu/Converter/BackUp/VtxDB-old.vtxdbb    an older version's database, 2.9.5
#   <demo>/Rovu/Converter/BackUp/VtxDB-newer.vdb     a newer version's backup, 3.0.0 (refused)
#   <demo>/Rovu/Converter/Styles/VtxO*.aws, .ars     the skin stand-ins: a light face, dark frames
#   <demo>/Rovu/Resource/Styles/VtxO*.aws, .ars      the same for the other tools
# Running it again keeps the databases it made, so that what a conversion wrote into VtxDB.vdb
# stays to be looked at (tools/demo-db-shell.sh); --fresh makes them afresh, as the converter's
# demo does so that it can be repeated.
set -euo pipefail

usage() {
    echo "usage: $0 [--fresh] <build dir> <demo dir>" >&2
    exit 2
}
fresh=""
if [ "${1:-}" = --fresh ]; then
    fresh=yes
    shift
fi
[ "$#" -eq 2 ] || usage
build="$1"
demo="$2"
[ -n "$build" ] || usage
if [ -z "$demo" ]; then
    echo "make-demo: the demo folder must not be empty" >&2
    exit 2
fi
resolved="$(realpath -m -- "$demo")"
if [ "$resolved" = "/" ]; then
    echo "make-demo: refusing to lay out a demo in /" >&2
    exit 2
fi

tool="$build/tools/make_sample_db"
if [ ! -x "$tool" ]; then
    echo "make-demo: $tool is missing; build the target make_sample_db first" >&2
    exit 1
fi

rovu="$resolved/Rovu"
converter="$rovu/Converter"
backup="$converter/BackUp"
styles="$converter/Styles"
marker="$resolved/.rovu-demo"

# A cafe database that this script did not make is never replaced.
if [ -e "$rovu/VtxDB.vdb" ] && [ ! -e "$marker" ]; then
    echo "make-demo: $rovu/VtxDB.vdb exists and is not a demo database; not touched" >&2
    exit 1
fi

mkdir -p -- "$backup" "$styles"
: >"$marker"

# make_db <file> <make_sample_db arguments...>: made where it is missing, or with --fresh.
make_db() {
    local file="$1"
    shift
    if [ -z "$fresh" ] && [ -e "$file" ]; then
        echo "make-demo: keeping $file"
        return
    fi
    "$tool" "$1" "$file" "${@:2}" --force
}
make_db "$rovu/VtxDB.vdb" current --version 2.9.7 --rows 3
make_db "$backup/VtxDB-old.vtxdbb" old --version 2.9.5 --rows 5 --guests 12 \
    --big-table tblStationsActivity --big-rows 40
make_db "$backup/VtxDB-newer.vdb" old --version 3.0.0 --full-columns --rows 2

exe="$build/converter/DrevikDadirRovuDBConverter"
if [ -x "$exe" ]; then
    cp -f -- "$exe" "$converter/DrevikDadirRovuDBConverter"
    echo "make-demo: copied the converter into $converter"
else
    echo "make-demo: the converter is not built yet ($exe); the demo folder holds no converter"
fi

# The skin stand-ins: the converter's under Styles, the other tools' under Resource/Styles.
"$(dirname "$0")/demo/write-skins.sh" "$styles"
"$(dirname "$0")/demo/write-skins.sh" "$rovu/Resource/Styles"

echo "make-demo: demo folder ready in $rovu"
