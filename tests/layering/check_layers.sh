#!/bin/bash
# Checks the layering of the tree from the include lines: a file may include files of its own
# group or of a lower layer, never upwards or sideways. Layers, lowest first: framework/; the
# domain library and the speech libraries; the message catalogue; the services (each its own
# group: a service never includes another service's files); the programs (cleanerd/, sim/,
# webhostd/). tests/ and bench/ may include anything. Prints every offending line, exits 1.
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$repo"

files=$(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.c')
# The file list first, then every quoted include line as "file:line:text".
{ echo "$files"; echo "--"; echo "$files" | xargs grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null || true; } |
awk '
function layer(path,    rest) {
    if (path ~ /^framework\//) return "0 framework"
    if (path ~ /^domain\/library\//) return "1 library"
    if (path ~ /^speech\//) return "1 speech"
    if (path ~ /^domain\/catalog\//) return "2 catalog"
    if (path ~ /^domain\/service\//) { rest = substr(path, 16); sub(/\/.*/, "", rest); return "3 service:" rest }
    if (path ~ /^cleanerd\//) return "4 cleanerd"
    if (path ~ /^sim\//) return "4 sim"
    if (path ~ /^webhostd\//) return "4 webhostd"
    return ""
}
# Folds "a/./b" and "a/x/../b" so that a path found through a root names the file once.
function canonical(path,    n, parts, out, i, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && k > 0) { k--; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}
# The build searches the including file'"'"'s folder first, then these roots (speech/fixedpoint: the
# shared wrapping arithmetic, included by its bare name).
function resolve(file, name,    dir, i, candidate) {
    dir = file; sub(/\/[^\/]*$/, "", dir)
    candidate = canonical(dir "/" name); if (candidate in known) return candidate
    for (i = 1; i <= nroots; i++) {
        candidate = canonical(roots[i] "/" name); if (candidate in known) return candidate
    }
    return ""
}
BEGIN { nroots = split("framework domain domain/service sim speech speech/fixedpoint webhostd .", roots, " "); listing = 1 }
listing && $0 == "--" { listing = 0; next }
listing { known[$0] = 1; next }
{
    split($0, f, ":"); file = f[1]; line = f[2]
    from = layer(file); if (from == "") next
    name = $0; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
    target = resolve(file, name); if (target == "") next
    to = layer(target)
    checked++
    if (to == "") { print file ":" line ": includes " target ", outside the layered folders"; bad++; next }
    split(from, a, " "); split(to, b, " ")
    if (a[2] != b[2] && b[1] + 0 >= a[1] + 0) { print file ":" line ": " a[2] " includes " b[2] " (" target ")"; bad++ }
}
END {
    if (checked == 0) { print "check_layers: no include line was checked"; exit 1 }
    if (bad) exit 1
    print "check_layers: " checked " include lines keep the layers"
}'
