#!/usr/bin/env python3
"""Wall times of commands measured in turn, round after round, so that a
shared machine whose load drifts during a run weighs on every command alike
(hyperfine measures all runs of one command before the next).

Usage: interleaved.py [--runs N] [--warmup N] [--export-json FILE]
                      ([--prepare CMD] -n NAME CMD)...
Each command runs in a shell after its own prepare command (not timed). The
order of the commands turns round every round. Prints and exports the median
of each; the JSON has hyperfine's shape ({"results": [{"command", "median",
"times"}]}). A command that fails stops the measurement with its output.
"""
import argparse
import json
import statistics
import subprocess
import sys
import time


def parse(argv):
    options = argparse.ArgumentParser(add_help=False)
    options.add_argument("--runs", type=int, default=7)
    options.add_argument("--warmup", type=int, default=1)
    options.add_argument("--export-json")
    known, rest = options.parse_known_args(argv)
    commands, prepare, name = [], None, None
    it = iter(rest)
    for arg in it:
        if arg == "--prepare":
            prepare = next(it)
        elif arg == "-n":
            name = next(it)
        else:
            commands.append({"command": name or arg, "line": arg, "prepare": prepare})
            prepare, name = None, None
    if not commands:
        sys.exit("interleaved.py: no command given")
    return known, commands


def run(line):
    done = subprocess.run(line, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"interleaved.py: failed ({done.returncode}): {line}\n{done.stderr}")


def timed(command):
    if command["prepare"]:
        run(command["prepare"])
    start = time.perf_counter()
    run(command["line"])
    return time.perf_counter() - start


def main():
    options, commands = parse(sys.argv[1:])
    for _ in range(options.warmup):
        for command in commands:
            timed(command)
    times = {c["command"]: [] for c in commands}
    for round_number in range(options.runs):
        order = commands if round_number % 2 == 0 else list(reversed(commands))
        for command in order:
            times[command["command"]].append(timed(command))
    results = [{"command": name, "median": statistics.median(t), "times": t} for name, t in times.items()]
    for r in results:
        print(f"{r['command']}: median {r['median']:.3f} s (min {min(r['times']):.3f}, max {max(r['times']):.3f})")
    if options.export_json:
        with open(options.export_json, "w") as out:
            json.dump({"results": results}, out, indent=1)


if __name__ == "__main__":
    main()
