#!/usr/bin/env bash
# Fails when clang-tidy finds anything in the sources of src/, with the checks of the root's
# .clang-tidy and the compile commands of the build given as the argument (ctest passes its own).
# The files are checked in parallel, one clang-tidy per core.
set -euo pipefail
build="$(realpath "${1:?usage: check-tidy.sh BUILD_DIR}")"
cd "$(dirname "$0")/.."

if ! command -v run-clang-tidy >/dev/null; then
    echo "clang-tidy is missing: scripts/common.sh installs it." >&2
    exit 1
fi
# The status is run-clang-tidy's: non-zero when a file had a finding or could not be checked. The
# counts of what was suppressed in the system headers are left out.
run-clang-tidy -quiet -j "$(nproc)" -p "$build" -header-filter="^$PWD/src/" "^$PWD/src/" 2>&1 | { grep -v ' warnings generated\.$' || true; }
