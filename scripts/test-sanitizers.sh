#!/usr/bin/env bash
# Builds the whole project a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan and runs every test against it,
# the ones under Xvfb included. Any sanitizer report ends the process that
# made it, so the test fails. Needs what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${BRAK_ASAN_BUILD_DIR:-build-asan}"
JOBS="${BRAK_JOBS:-$(nproc)}"

# -O1 keeps the run quick; -g1 (line tables) gives the reports file and line
# at a fraction of the build time of full debug information. The build also
# switches the framework's leak detector on (see BRAK_SANITIZE).
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DBRAK_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

supp="$PWD/tests/sanitizers"
# intercept_tls_get_addr=0: this compiler's sanitizer runtime takes a block of
# dynamic TLS (a plug-in module loaded with dlopen has one) for an old glibc's
# layout whenever its address happens to sit 16 bytes into a page, reads two
# words before it as an address range, and the leak checker's tracer then
# crashes on that range at exit, after every test has passed. Which test does
# it depends only on where malloc happens to put the block. Without the
# interceptor the leak check no longer scans those blocks: it can only report
# more, never hide a leak.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 900
