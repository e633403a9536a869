#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite once, in the
# normal build. The thorough checks (sanitizers, fuzzers) are scripts/check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh python3-pyftpdlib python3-openssl python3-aiosmtpd
bash scripts/build.sh
ctest --test-dir "${ARKWELL_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
