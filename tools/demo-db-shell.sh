#!/usr/bin/env bash
# Opens the demo's current database (demo/Rovu/VtxDB.vdb) in the sqlcipher shell, keyed with
# the build's database password (ROVU_DB_PASSWORD of build/CMakeCache.txt; the environment
# variable ROVU_DB_PASSWORD overrides it, as it does for the programs).
#   tools/demo-db-shell.sh                  an interactive shell
#   tools/demo-db-shell.sh "SELECT ..."     one statement, then back
# The key goes to the shell through a file descriptor, never on its command line.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
db="${ROVU_DEMO_DB:-$top/demo/Rovu/VtxDB.vdb}"
cache="$top/build/CMakeCache.txt"
[ -f "$db" ] || { echo "demo-db-shell: $db is missing; run tools/run.sh first" >&2; exit 1; }
command -v sqlcipher >/dev/null || { echo "demo-db-shell: sqlcipher is not installed; run tools/setup.sh" >&2; exit 1; }

key="${ROVU_DB_PASSWORD:-}"
if [ -z "$key" ]; then
    [ -f "$cache" ] || { echo "demo-db-shell: $cache is missing; build first (tools/run.sh)" >&2; exit 1; }
    key="$(sed -n 's/^ROVU_DB_PASSWORD:STRING=//p' "$cache")"
fi
[ -n "$key" ] || { echo "demo-db-shell: no database password found" >&2; exit 1; }

# The shell reads its first commands from the init file: the key, then the statements follow.
init() { printf "PRAGMA key = '%s';\n.headers on\n" "${key//\'/\'\'}"; }
if [ "$#" -gt 0 ]; then
    exec sqlcipher -batch -init <(init) "$db" "$@"
fi
exec sqlcipher -init <(init) "$db"
