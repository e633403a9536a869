#!/usr/bin/env bash
# Compares a backup and a restore made in the window program with the same
# work done by arkwellbackup-archive, on a copy of one folder:
#   - the disk page's Full button against `create --recursive --clear-archive-flag`,
#   - a restore of the whole archive through the restore page against
#     `extract --keep-structure`,
#   - `arkwellbackup DF` against `create`, net of what every DF run spends by
#     design whatever its jobs (the 5 s start delay, the runner's 1 s pauses,
#     starting and closing the window): measured as a DF run whose job table
#     has no job, and taken off.
# Usage: bench/window-run.sh [FOLDER] [RUNS]  (default /usr/include, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "${1:-/usr/include}")
runs=${2:-5}

bash scripts/install-deps.sh hyperfine libbenchmark-dev python3
ARKWELL_BUILD_DIR=build-release CMAKE_BUILD_TYPE=Release bash scripts/build.sh \
  -DARKWELL_BUILD_TESTS=OFF -DARKWELL_BUILD_BENCHMARKS=ON
bin=$(realpath build-release/bin)

# The source copy stays on the disk (a backup marks its files with extended
# attributes); archives and restored trees go to RAM, as in compare.sh.
work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-window-XXXXXX")
if [ -d /dev/shm ] && [ -w /dev/shm ]; then ram=$(mktemp -d /dev/shm/arkwell-window-XXXXXX); else ram=$(mktemp -d "$work/ram-XXXXXX"); fi
trap 'rm -rf "$work" "$ram"' EXIT
cp -a "$folder" "$work/src"
results=bench/results
mkdir -p "$results"
echo "folder: $folder ($(du -sh "$work/src" | cut -f1), $(find "$work/src" -type f | wc -l) files), $(nproc) cores"

# A data folder for DF runs: one job, or none.
dataset() {
  local name=$1 jobs=$2
  mkdir -p "$ram/$name/appdata/arkwellbackup" "$ram/$name/config" "$ram/$name/sys"
  printf 'Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\n%b' "$jobs" > "$ram/$name/appdata/arkwellbackup/Disk.csv"
}
dataset df "Y,Bench,$work/src,*.*,Y,$ram/df-dest,-\r\n"
dataset empty ""
dfrun() {
  echo "env QT_QPA_PLATFORM=offscreen ARKWELLBACKUP_APPDATA=$ram/$1/appdata XDG_CONFIG_HOME=$ram/$1/config" \
    "ARKWELLBACKUP_SYSDIR=$ram/$1/sys ARKWELLBACKUP_POWEROFF_COMMAND=true $bin/arkwellbackup DF"
}

hyperfine --style basic --runs "$runs" --export-json "$results/window-df.json" \
  --prepare "rm -rf $ram/tool.KBU $ram/df-dest" \
  -n tool "$bin/arkwellbackup-archive create --recursive --clear-archive-flag --level fastest $ram/tool.KBU $work/src" \
  -n df "$(dfrun df)" \
  -n df-without-jobs "$(dfrun empty)" >/dev/null
"$bin/arkwellbackup-archive" create --recursive --level fastest "$ram/tool.KBU" "$work/src" 2>/dev/null
hyperfine --style basic --runs "$runs" --export-json "$results/window-extract.json" \
  --prepare "rm -rf $ram/x" \
  -n tool "$bin/arkwellbackup-archive extract --keep-structure --to $ram/x $ram/tool.KBU" >/dev/null
rm -rf "$ram/x"

window=$("$bin/window_run_bench" "$work/src" "$ram/window" "$runs" 2>/dev/null)
echo "$window"

python3 - "$results" "$window" <<'PY'
import json, os, re, sys
results, window = sys.argv[1:]
def medians(name):
    return {r["command"]: r["median"] for r in json.load(open(os.path.join(results, name + ".json")))["results"]}
df, extract = medians("window-df"), medians("window-extract")
backup = float(re.search(r"window full backup: ([0-9.]+)", window).group(1))
restore = float(re.search(r"window restore: ([0-9.]+)", window).group(1))
net = df["df"] - df["df-without-jobs"]
rows = [
    ("Full button vs `create`", backup, df["tool"]),
    ("restore page vs `extract --keep-structure`", restore, extract["tool"]),
    ("`arkwellbackup DF` (net) vs `create`", net, df["tool"]),
]
lines = ["| operation | window (s) | tool (s) | ratio |", "|---|---|---|---|"]
lines += [f"| {n} | {w:.3f} | {t:.3f} | {w / t:.2f} |" for n, w, t in rows]
lines.append("")
lines.append(f"`arkwellbackup DF` in all: {df['df']:.2f} s, of which {df['df-without-jobs']:.2f} s "
             "are spent by every DF run (start delay, pauses, window start and close)")
report = "\n".join(lines)
print(report)
open(os.path.join(results, "window-summary.md"), "w").write(report + "\n")
PY
