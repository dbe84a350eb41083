#!/bin/sh
# Checks that every tracked C++ file is formatted as .clang-format says (clang-format 14);
# with --fix it formats them in place instead. Tables that read better by hand are fenced
# with "// clang-format off" and "// clang-format on".
set -e
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "clang-format 14 is missing (make deps installs it)" >&2
    exit 1
fi
files=$(git ls-files '*.cpp' '*.h' '*.c' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs "$format" -i --style=file
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! echo "$files" | xargs "$format" --dry-run --Werror --style=file 2>"$report"; then
    grep -E "^[^ ].*: (error|warning):" "$report" | cut -d: -f1 | sort | uniq -c | sed 's/^/  /' >&2
    echo "These files are not formatted; scripts/check-format.sh --fix formats them." >&2
    exit 1
fi
echo "format: $(echo "$files" | wc -l) files as .clang-format says"
