#!/bin/sh
# Runs a test program on a virtual X display of its own with a private D-Bus session and the
# accessibility bus a screen reader listens on, Qt's accessibility bridge on. Exits 77 (the test is
# skipped) with the reason when the machine lacks what that needs.
#   run-on-accessibility-bus.sh PROGRAM [ARGUMENTS...]
set -u
skip() { echo "SKIP: $1"; exit 77; }
bus_launcher=/usr/libexec/at-spi-bus-launcher
command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (package dbus)"
[ -x "$bus_launcher" ] || skip "at-spi-bus-launcher is not installed (package at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (package python3-pyatspi)"

runtime=$(mktemp -d) || exit 1
display_file="$runtime/display"
# -displayfd picks a free display number and writes it once the server is up.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || skip "Xvfb did not start"
export DISPLAY=":$(cat "$display_file")"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The accessibility bus comes up before the program, whose bridge looks for it once, at start.
dbus-run-session -- sh -c 'launcher=$1; shift; "$launcher" --launch-immediately >/dev/null 2>&1 & exec "$@"' \
    sh "$bus_launcher" "$@"
