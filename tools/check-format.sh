#!/usr/bin/env bash
# Fails when a C++ file git tracks differs from what .clang-format makes of it, and names the lines.
# `cmake --build <build> --target format` rewrites them. The style is clang-format 14's reading.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -n 16 -P "$(nproc)" "$clang_format" --dry-run -Werror; then
    echo "check-format: files above are not formatted; run: cmake --build <build> --target format" >&2
    exit 1
fi
echo "check-format: every tracked C++ file is formatted"
