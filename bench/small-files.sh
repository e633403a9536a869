#!/usr/bin/env bash
# Many small files: arkwellbackup-archive against tar and pigz on a tree of
# 100,000 text files of 20 B to 1.2 KB in 1,000 folders (bench/make-tree.py,
# the same tree on every run), then 1,000 one-file archives against gzip -1 in
# one process (one_file_archive_bench). Wall-time medians of runs taken in
# turn (bench/interleaved.py: this machine's load drifts, and measuring one
# command's runs before the other's skews their ratio), peak memory
# (/usr/bin/time -v); the table goes to bench/results/small-files.md.
# Usage: bench/small-files.sh [RUNS]    (default 7 runs each)
# SMALL_FILES_MILLION=1 also measures the peak memory of create on a tree of
# 1,000,000 files (1,000 folders; about 4 GB of disk and a few minutes more).
# SMALL_FILES_COUNT changes the size of the main tree (default 100000).
# The trees and archives go below TMPDIR (default /tmp); extraction and the
# one-file archives go to a RAM-backed folder (/dev/shm) unless
# BENCH_EXTRACT_DIR names another, as in compare.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
count=${SMALL_FILES_COUNT:-100000}
build="build-release"

bash scripts/install-deps.sh pigz time tar libbenchmark-dev python3
# Only the two programs measured here, two jobs at most: the machine is shared.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DARKWELL_BUILD_TESTS=OFF \
  -DARKWELL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target arkwellbackup-archive one_file_archive_bench --parallel 2
tool=$(realpath "$build/bin/arkwellbackup-archive")
onefile=$(realpath "$build/bin/one_file_archive_bench")

. bench/scratch.sh arkwell-small

tree=$work/tree
python3 bench/make-tree.py "$count" "$tree"
folders=$(find "$tree" -mindepth 1 -maxdepth 1 -type d | wc -l)
engine=$(git describe --always --dirty 2>/dev/null || echo "not a git checkout")
echo "tree: $tree ($(du -sh "$tree" | cut -f1) on disk, $count files in $folders folders), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "engine: $engine; extracting into: $out ($(df --output=fstype "$out" | tail -1))"

hf() { python3 bench/interleaved.py --warmup 1 --runs "$runs" --export-json "$results/small-$1.json" "${@:2}" >/dev/null; }
# Peak resident KiB of one run; a failed run stops the script.
peak() {
  if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/peak.err"; then
    cat "$work/peak.err" >&2
    echo "failed: $*" >&2
    exit 1
  fi
  awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt"
}
files_in() { "$tool" list "$1" | awk -F': ' '/^Files: / {print $2}'; }
check() { if [ "$2" != "$3" ]; then echo "$1: $2, expected $3" >&2; exit 1; fi; }

echo "create..."
hf create \
  --prepare "rm -f $work/a.KBU" -n arkwell "$tool create --recursive --level fastest $work/a.KBU $tree" \
  --prepare "rm -f $work/a.tar.gz" -n tar+pigz "tar -C $work -cf - tree | pigz -1 -p2 > $work/a.tar.gz"
check "files in $work/a.KBU" "$(files_in "$work/a.KBU")" "$count"
tar -C "$work" -cf "$work/a.tar" tree

echo "extract..."
hf extract \
  --prepare "rm -rf $out/x1" -n arkwell "$tool extract --keep-structure --to $out/x1 $work/a.KBU" \
  --prepare "rm -rf $out/x2; mkdir -p $out/x2" -n tar "tar -xf $work/a.tar -C $out/x2"
check "files extracted into $out/x1" "$(find "$out/x1" -type f | wc -l)" "$count"
check "files extracted into $out/x2" "$(find "$out/x2" -type f | wc -l)" "$count"
rm -rf "$out/x1" "$out/x2"

echo "list..."
hf list \
  -n arkwell "$tool list $work/a.KBU" \
  -n tar "tar -tf $work/a.tar" \
  -n tar.gz "tar -tzf $work/a.tar.gz"

echo "test..."
hf test \
  -n arkwell "$tool test $work/a.KBU" \
  -n pigz "pigz -t $work/a.tar.gz"

echo "peak memory..."
extract_kib=$(peak "$tool" extract --keep-structure --to "$out/x1" "$work/a.KBU")
extract_s=$(awk -F': ' '/Elapsed/ {print $2}' "$work/time.txt")
rm -rf "$out/x1"
# Stores everything and clears every archive flag: the start of the
# incremental runs below.
create_kib=$(peak "$tool" create --recursive --level fastest --clear-archive-flag "$work/full.KBU" "$tree")
create_s=$(awk -F': ' '/Elapsed/ {print $2}' "$work/time.txt")
rm -f "$work/full.KBU"

echo "incremental..."
# One file in the middle of the tree changes before every run: its original
# bytes and one more, so every run stores the same 1 file (the new time sets
# its flag again after the previous run cleared it). tar takes what is newer
# than a time before the first change; all else is older by then.
changed=$(find "$tree/$(printf 'd%04d' $((folders / 2)))" -type f | sort | sed -n 1p)
cp "$changed" "$work/changed.orig"
since=$(date +%s)
sleep 1
touch_one="cp $work/changed.orig $changed && printf x >> $changed"
hf incremental \
  --prepare "$touch_one && rm -f $work/i.KBU" \
  -n arkwell "$tool create --recursive --level fastest --incremental $work/i.KBU $tree" \
  --prepare "$touch_one && rm -f $work/i.tar.gz" \
  -n tar+pigz "tar -C $work --newer-mtime=@$since -cf - tree 2>/dev/null | pigz -1 -p2 > $work/i.tar.gz"
check "files in $work/i.KBU" "$(files_in "$work/i.KBU")" 1
check "files in $work/i.tar.gz" "$(tar -tvzf "$work/i.tar.gz" | grep -c '^-')" 1

million_kib=""
million_s=""
if [ "${SMALL_FILES_MILLION:-0}" = 1 ]; then
  echo "1,000,000 files..."
  python3 bench/make-tree.py 1000000 "$work/tree1m"
  million_kib=$(peak "$tool" create --recursive --level fastest --clear-archive-flag "$work/m.KBU" "$work/tree1m")
  million_s=$(awk -F': ' '/Elapsed/ {print $2}' "$work/time.txt")
  check "files in $work/m.KBU" "$(files_in "$work/m.KBU")" 1000000
  rm -rf "$work/tree1m" "$work/m.KBU"
fi

echo "one-file archives..."
TMPDIR=$out "$onefile" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/small-one-file-archives.json" --benchmark_out_format=json

python3 - "$results" "$work" "$count" "$folders" "$runs" "$engine" "$create_kib" "$create_s" "$extract_kib" "$extract_s" \
  "$million_kib" "$million_s" <<'PY'
import json, os, sys
results, work, count, folders, runs, engine, create_kib, create_s, extract_kib, extract_s, million_kib, million_s = sys.argv[1:]
def medians(name):
    data = json.load(open(os.path.join(results, f"small-{name}.json")))["results"]
    return {r["command"]: r["median"] for r in data}
rows = (
    ("create --level fastest", "create", "tar+pigz", "`tar -cf - \\| pigz -1 -p2`", "≤ 0.9"),
    ("extract --keep-structure", "extract", "tar", "`tar -xf` (uncompressed tar)", "≤ 1.0"),
    ("list", "list", "tar", "`tar -tf` (uncompressed tar)", "—"),
    ("list", "list", "tar.gz", "`tar -tzf`", "—"),
    ("test", "test", "pigz", "`pigz -t`", "—"),
    ("create --incremental, 1 file changed", "incremental", "tar+pigz",
     "`tar --newer-mtime \\| pigz -1 -p2`", "≤ 0.5"),
)
lines = [f"{int(count):,} files in {int(folders):,} folders (bench/make-tree.py), medians of {runs} runs taken in turn; engine {engine}", "",
         "| operation | arkwell (s) | other | other (s) | ratio | target |", "|---|---|---|---|---|---|"]
for label, name, other, other_label, target in rows:
    m = medians(name)
    lines.append(f"| {label} | {m['arkwell']:.3f} | {other_label} | {m[other]:.3f} | "
                 f"{m['arkwell'] / m[other]:.2f} | {target} |")
sizes = {n: os.path.getsize(os.path.join(work, n)) for n in ("a.KBU", "a.tar.gz", "a.tar")}
lines += ["", "archive sizes: " + ", ".join(f"{n} {s / 1048576:.1f} MiB" for n, s in sizes.items()), ""]
mib = lambda kib: int(kib) / 1024
lines += ["| peak memory of | MiB | target | wall time of that run |", "|---|---|---|---|",
          f"| create --clear-archive-flag, {int(count):,} files | {mib(create_kib):.1f} | < 32 | {create_s} |",
          f"| extract --keep-structure, {int(count):,} files | {mib(extract_kib):.1f} | — | {extract_s} |"]
if million_kib:
    lines.append(f"| create --clear-archive-flag, 1,000,000 files | {mib(million_kib):.1f} | < 64 | {million_s} |")
else:
    lines.append("| create --clear-archive-flag, 1,000,000 files | not measured (SMALL_FILES_MILLION=1) | < 64 | — |")

bench = json.load(open(os.path.join(results, "small-one-file-archives.json")))["benchmarks"]
# One repetition has no aggregates: its single figure is the median then.
kind = "median" if any(b.get("aggregate_name") == "median" for b in bench) else None
ms = {b["run_name"].removesuffix("/real_time"): b["real_time"] for b in bench if b.get("aggregate_name") == kind}
gzip = ms.get("Gzip1PerFile1000")
lines += ["", "| 1,000 one-file archives of 4 KiB (RAM folder) | ms | ratio to in-process gzip -1 |", "|---|---|---|"]
for name, value in ms.items():
    lines.append(f"| {name} | {value:.1f} | {value / gzip:.2f} |" if gzip else f"| {name} | {value:.1f} | — |")
report = "\n".join(lines)
print(report)
open(os.path.join(results, "small-files.md"), "w").write(report + "\n")
PY
