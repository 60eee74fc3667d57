#!/bin/sh
# The editor's state lives in the objects its code is handed, not at file
# level. This lists every variable the core library defines at file level
# (or as a function's static), from an unoptimised build, and compares it
# with the list of those still allowed: a new one fails, and so does one on
# the list that has gone, so the list only ever shrinks as state moves into
# the objects.
#   check_globals.sh LIBRARY ALLOWED
lib=$1
allowed=$2
found=$(mktemp) || exit 2
listed=$(mktemp) || exit 2
trap 'rm -f "$found" "$listed"' EXIT
# Data the loader makes read-only once it is relocated (.data.rel.ro: a
# constant table of function pointers) is no state, whatever nm's letter.
nm -C --defined-only --format=sysv "$lib" 2>/dev/null |
    awk -F'|' 'NF >= 7 {
        name = $1; class = $3; section = $7
        gsub(/^ +| +$/, "", name); gsub(/ /, "", class); gsub(/ /, "", section)
        if (class ~ /^[bBdDu]$/ && section !~ /^\.data\.rel\.ro/) print name
    }' |
    grep -v -e '^guard variable' -e '^typeinfo' -e '^vtable' -e '^construction vtable' \
        -e '^_GLOBAL' -e '^\.' -e '^__' |
    sort -u >"$found"
[ -s "$found" ] || { echo "no symbols read from $lib"; exit 2; }
sed -e 's/[[:space:]]*#.*$//' -e '/^$/d' "$allowed" | sort -u >"$listed"
new=$(comm -23 "$found" "$listed")
gone=$(comm -13 "$found" "$listed")
status=0
if [ -n "$new" ]; then
    echo "state at file level that is not on $allowed (hand it to the code that needs it):"
    echo "$new" | sed 's/^/  /'
    status=1
fi
if [ -n "$gone" ]; then
    echo "on $allowed but no longer defined (take it off the list):"
    echo "$gone" | sed 's/^/  /'
    status=1
fi
[ $status -eq 0 ] && echo "$(wc -l <"$found") file-level variables, each on the list"
exit $status
