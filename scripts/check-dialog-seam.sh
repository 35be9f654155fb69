#!/usr/bin/env bash
# Every message box and file, font or print chooser goes through the dialog seam (src/ui/Dialogs.h), so
# tests can answer them; only the seam's Qt implementation may use the Qt dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."

if grep -rn --include='*.cpp' --include='*.h' -E '\bQ(MessageBox|FileDialog|FontDialog|PrintDialog)\b' src \
        | grep -v '^src/ui/QtDialogs\.'; then
    echo "The files above use a Qt dialog directly instead of the dialog seam (src/ui/Dialogs.h)." >&2
    exit 1
fi
