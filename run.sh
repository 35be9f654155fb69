#!/usr/bin/env bash
# Builds Ozmel and starts it.
source "$(dirname "$0")/scripts/common.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Ozmel needs a graphical display to show its window, and there is none (DISPLAY is not set)." >&2
    exit 1
fi

ozmel_install_packages
ozmel_build --target ozmel
exec "$OZMEL_BUILD/src/app/ozmel" "$@"
