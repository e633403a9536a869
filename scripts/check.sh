#!/usr/bin/env bash
# The thorough checks: every test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (a memory fault or undefined behaviour in any test
# fails the run), then a short run of every fuzzer (fuzz/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-14 libclang-rt-14-dev python3-pyftpdlib python3-openssl python3-aiosmtpd

# The vptr check is left out: its runtime probes memory through a pipe, so it
# misfires in the tests that use up every file descriptor on purpose.
sanitizers="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
ARKWELL_BUILD_DIR=build-asan CMAKE_BUILD_TYPE=Debug bash scripts/build.sh \
  -DCMAKE_CXX_FLAGS="$sanitizers -O1" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

bash fuzz/run.sh "${ARKWELL_FUZZ_SECONDS:-15}"
