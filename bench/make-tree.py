#!/usr/bin/env python3
"""Makes a tree of many small text files for the small-file benchmarks.

Usage: bench/make-tree.py [COUNT] FOLDER [--seed N] [--folders N]

COUNT files (default 100,000) of 20 B to 1.2 KB each (uniform), spread evenly
over --folders folders (default 1,000, also for a million files: 1,000 files a
folder then), named FOLDER/dNNNN/fNNNNNNN.txt. The content is lines of
lowercase words drawn from a fixed vocabulary with a skewed frequency, so it
compresses about like real text. The same COUNT, seed and folder count give
the same names and bytes on every run (file times are those of the run).
FOLDER must be missing or empty.
"""

import argparse
import os
import random
import sys
import time

MIN_SIZE = 20
MAX_SIZE = 1200
# Every file is a slice of one pool of text: drawing words per file would
# make a million files take minutes.
POOL_BYTES = 8 << 20


def make_pool(rng):
    letters = "abcdefghijklmnopqrstuvwxyz"
    vocabulary = sorted({"".join(rng.choices(letters, k=rng.randint(2, 10))) for _ in range(3000)})
    rng.shuffle(vocabulary)
    # Roughly Zipf: a few words are frequent, most are rare.
    weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    words = rng.choices(vocabulary, weights=weights, k=POOL_BYTES // 5)
    lines = []
    size = 0
    at = 0
    while size < POOL_BYTES and at < len(words):
        count = rng.randint(3, 14)
        line = " ".join(words[at : at + count])
        at += count
        lines.append(line)
        size += len(line) + 1
    return ("\n".join(lines) + "\n").encode("ascii")


def make_tree(count, folder, seed, folders):
    rng = random.Random(seed)
    pool = make_pool(rng)
    os.makedirs(folder, exist_ok=True)
    if os.listdir(folder):
        sys.exit(f"make-tree.py: {folder}: not empty, nothing written")
    folders = max(1, min(folders, count))
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0)
    written = 0
    for d in range(folders):
        # Files first..last-1 go to folder d: counts differ by one at most.
        first = d * count // folders
        last = (d + 1) * count // folders
        path = os.path.join(folder, f"d{d:04d}")
        os.mkdir(path)
        dir_fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for i in range(first, last):
                size = rng.randint(MIN_SIZE, MAX_SIZE)
                start = rng.randrange(len(pool) - size)
                fd = os.open(f"f{i:07d}.txt", flags, 0o644, dir_fd=dir_fd)
                try:
                    os.write(fd, pool[start : start + size - 1] + b"\n")
                finally:
                    os.close(fd)
                written += size
        finally:
            os.close(dir_fd)
    return written


def main():
    parser = argparse.ArgumentParser(description="Makes a tree of many small text files.")
    parser.add_argument("count", nargs="?", type=int, default=100_000, help="number of files (default 100000)")
    parser.add_argument("folder", help="where the tree goes (missing or empty)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--folders", type=int, default=1000, help="number of folders (default 1000)")
    args = parser.parse_args()
    if args.count < 1:
        parser.error("COUNT must be at least 1")
    if args.folders < 1:
        parser.error("--folders must be at least 1")
    started = time.monotonic()
    try:
        written = make_tree(args.count, args.folder, args.seed, args.folders)
    except OSError as error:
        sys.exit(f"make-tree.py: {error.filename or args.folder}: {error.strerror}")
    print(
        f"{args.folder}: {args.count} files in {min(args.folders, args.count)} folders, "
        f"{written / 1048576:.1f} MiB, {time.monotonic() - started:.1f} s",
        file=sys.stderr,
    )


if __name__ == "__main__":
    main()
