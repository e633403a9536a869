#!/usr/bin/env bash
# Configures and builds into ./build (or $ARKWELL_BUILD_DIR). Arguments go to
# the configure step; $ARKWELL_BUILD_TARGETS (blank-separated) limits the build
# to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ARKWELL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
targets=()
for target in ${ARKWELL_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" "${targets[@]}"
