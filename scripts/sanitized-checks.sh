#!/usr/bin/env bash
# The second step of CI, after ./test.sh: the whole suite once more in a Debug build (so the
# Q_ASSERTs run too) under AddressSanitizer and UndefinedBehaviorSanitizer, then the whole tree built
# with clang (not run: the suite has run twice), then a short run of each fuzz target on its seeds.
# Builds into build-asan, build-clang and build-fuzz beside build.
source "$(dirname "$0")/common.sh"

OZMEL_FUZZ_RUNS="${OZMEL_FUZZ_RUNS:-5000}"

ozmel_install_packages

# The suite: g++ like the main build, so its warnings are the same.
ozmel_build_in "$OZMEL_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DOZMEL_SANITIZE=ON -DOZMEL_BUILD_BENCHMARKS=OFF
# Leaks count as faults too: a test program that leaks fails.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$OZMEL_ROOT/build-asan" --output-on-failure -j "$(nproc)"

# Every program, test and benchmark compiles with clang too, with its warnings.
CC=clang CXX=clang++ ozmel_build_in "$OZMEL_ROOT/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The fuzz targets need clang's libFuzzer; fuzz/fuzz_NAME.cpp is the target fuzz_NAME. Only they
# are built: the other programs would link the instrumented libraries without the fuzzer's runtime.
targets=()
for source in "$OZMEL_ROOT"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
done
CC=clang CXX=clang++ ozmel_build_in "$OZMEL_ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZMEL_FUZZ=ON \
    -DOZMEL_BUILD_TESTS=OFF -DOZMEL_BUILD_BENCHMARKS=OFF -- --target "${targets[@]}"
for name in "${targets[@]}"; do
    # Seeds of a target's own in fuzz/corpus/<target>, or else the test files of fuzz/corpus.
    seeds="$OZMEL_ROOT/fuzz/corpus/$name"
    [ -d "$seeds" ] || seeds="$OZMEL_ROOT/fuzz/corpus"
    corpus="$(mktemp -d)"
    find "$seeds" -maxdepth 1 -type f -exec cp {} "$corpus" \;
    echo "Fuzzing $name with $OZMEL_FUZZ_RUNS inputs"
    "$OZMEL_ROOT/build-fuzz/fuzz/$name" -runs="$OZMEL_FUZZ_RUNS" -max_len=8192 -timeout=30 "$corpus"
    rm -rf "$corpus"
done
