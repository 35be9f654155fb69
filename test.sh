#!/usr/bin/env bash
# Builds Ozmel with its tests and runs every test headless.
source "$(dirname "$0")/scripts/common.sh"

ozmel_install_packages
ozmel_build

# Every message box, file chooser and print chooser goes through the dialog seam, so tests can answer them.
if grep -rn --include='*.cpp' --include='*.h' -E '\bQ(MessageBox|FileDialog|FontDialog|PrintDialog)\b' "$OZMEL_ROOT/src" \
        | grep -v "^$OZMEL_ROOT/src/ui/QtDialogs\."; then
    echo "The files above use a Qt dialog directly instead of the dialog seam (src/ui/Dialogs.h)." >&2
    exit 1
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$OZMEL_BUILD" --output-on-failure -j "$(nproc)"
