#!/usr/bin/env bash
# Builds the benchmarks in a release build of their own (build-bench beside build) and runs every one
# of them, one after the other, each headless; then prints one table of every figure they printed:
# its value, its target, met or missed, and the machine's load (the one-minute load average) when
# that benchmark started. Each benchmark's own output is kept in build-bench/bench-output/.
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs, as for any CMake build.
source "$(dirname "$0")/common.sh"

ozmel_install_packages
folder="$OZMEL_ROOT/build-bench"
# Some benchmarks use the tests' support (temporary user folders), so the tests are configured, but
# only the benchmarks and what they link are built.
ozmel_build_in "$folder" -DCMAKE_BUILD_TYPE=Release -DOZMEL_BUILD_TESTS=ON -DOZMEL_BUILD_BENCHMARKS=ON -- --target bench/all

output="$folder/bench-output"
rm -rf "$output"
mkdir -p "$output"
export QT_QPA_PLATFORM=offscreen

# One line per figure: benchmark, figure, value, target, met or missed, load.
rows="$output/figures.tsv"
: >"$rows"
failed=()
while IFS= read -r program; do
    name="$(basename "$program")"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    echo "Running $name (load $load)" >&2
    if ! "$program" >"$output/$name.txt" 2>"$output/$name.err"; then
        failed+=("$name")
    fi
    # The one form every figure is printed in (bench/support/RunFigures.h):
    # "what: value[ unit] (target: at most N[ unit]; met)" or "what: value[ unit] (no target)".
    # Google Benchmark's console colours are taken out first.
    sed -E 's/\x1b\[[0-9;]*m//g' "$output/$name.txt" | sed -nE \
        -e "s/^ *(.*): (-?[0-9.]+)( [^ ();]+)? \\(target: at most ([0-9.]+)( [^ ();]+)?; (met|missed)\\)\$/$name\t\\1\t\\2\\3\t\\4\\5\t\\6\t$load/p" \
        -e "s/^ *(.*): (-?[0-9.]+)( [^ ();]+)? \\(no target\\)\$/$name\t\\1\t\\2\\3\t-\t-\t$load/p" \
        >>"$rows"
done < <(find "$folder/bench" -mindepth 2 -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort)

echo
echo "| Benchmark | Figure | Value | Target (at most) | Met | Load |"
echo "|---|---|---|---|---|---|"
while IFS=$'\t' read -r name figure value target met load; do
    echo "| $name | $figure | $value | $target | $met | $load |"
done <"$rows"
echo
echo "$(grep -c $'\tmet\t' "$rows") met, $(grep -c $'\tmissed\t' "$rows") missed on $(nproc) cores;" \
    "outputs in $output"
if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed to run: ${failed[*]} (see their .err files)" >&2
    exit 1
fi
