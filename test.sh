#!/usr/bin/env bash
# Builds Ozmel with its tests and runs every test headless.
source "$(dirname "$0")/scripts/common.sh"

ozmel_install_packages
ozmel_build

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$OZMEL_BUILD" --output-on-failure -j "$(nproc)"
