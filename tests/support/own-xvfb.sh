#!/bin/sh
# own-xvfb.sh COMMAND [ARG]...: runs COMMAND on an X server of its own.
# Xvfb chooses a free display number itself and reports it on a descriptor
# (-displayfd), so tests started side by side never race for one number or
# reach another test's server, as picking a number before starting can.
set -eu
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || :; wait "$xvfb" 2>/dev/null || :; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
# The number is written, followed by a new line, once the server accepts clients.
i=0
until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null && [ "$(wc -l <"$dir/display")" -ge 1 ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "own-xvfb.sh: Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
