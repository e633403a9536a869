# Sourced by the benchmark scripts with a name prefix: makes $work below TMPDIR
# and $out for extractions, in RAM (/dev/shm) unless BENCH_EXTRACT_DIR names
# another folder, removes both on exit, and makes $results (bench/results).
work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
if [ -n "${BENCH_EXTRACT_DIR:-}" ]; then
  out=$(mktemp -d "$BENCH_EXTRACT_DIR/arkwell-extract-XXXXXX")
elif [ -d /dev/shm ] && [ -w /dev/shm ]; then
  out=$(mktemp -d /dev/shm/arkwell-extract-XXXXXX)
else
  out=$(mktemp -d "$work/extract-XXXXXX")
fi
trap 'rm -rf "$work" "$out"' EXIT
results=bench/results
mkdir -p "$results"
