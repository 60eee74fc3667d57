#!/bin/sh
# The document and the analysis sit below the view and the shell: no file
# under src/store or src/analysis may include a header of src/screen or
# src/shell. Prints each offending include and fails when there is one.
root=${1:-$(dirname "$0")/..}
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([./]*/)?(src/)?(screen|shell)/' \
    "$root/src/store" "$root/src/analysis")
if [ -n "$found" ]; then
    echo "store/ or analysis/ includes a header of screen/ or shell/:"
    echo "$found"
    exit 1
fi
echo "store/ and analysis/ include nothing of screen/ or shell/"
