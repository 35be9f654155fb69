#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it (the root's
# .clang-format); `clang-format -i FILE` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing: scripts/common.sh installs it." >&2
    exit 1
fi
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z \
    | xargs -0 clang-format --dry-run -Werror
