#!/bin/sh
# Stand-in for the robot's Wi-Fi mode script "/usr/rscript/setAPmode.sh" (normal access point, or
# "REG" for registration): records that it ran, with its arguments, in
# /usr/data/log/commands.log under the root, and switches nothing. Run by the host layer with a
# PATH of the root's bin folders only, so it uses shell builtins and absolute paths.
log="${CLEANER_ROOT:?}/usr/data/log/commands.log"
[ -d "${log%/*}" ] || /bin/mkdir -p "${log%/*}"
echo "${0##*/}${*:+ $*}" >>"$log"
