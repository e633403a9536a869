#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one for a while on a copy of its
# seeds. Usage: fuzz/run.sh [seconds per target, default 30] [target...]
# A finding stops that target and leaves its input in build-fuzz/findings;
# the script then exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ArchiveReaderFuzzer CsvCodecFuzzer ProfileFileFuzzer LanguageFileFuzzer FtpListingFuzzer StatusRecordFuzzer
           FileStampsFuzzer FileListFuzzer RtfReaderFuzzer)
fi
build=${ARKWELL_FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/install-deps.sh clang-14 libclang-rt-14-dev
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DARKWELL_BUILD_TESTS=OFF -DARKWELL_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  seeds=fuzz/seeds/$target
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$build/$target.log
  echo "== $target: ${seconds}s"
  if "$build/bin/$target" -max_total_time="$seconds" -max_len=262144 -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$seeds/" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tail -2 || true
  else
    status=1
    echo "$target found a fault; see $log and $findings" >&2
    tail -40 "$log" >&2
  fi
done
exit $status
