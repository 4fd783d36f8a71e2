#!/usr/bin/env python3
"""Two builds of Yarnwick at 32 lines a second, side by side in the same seconds.

A single paced run moves by a fifth from one minute to the next with what else the machine does, more than
most changes to the client. Here both builds run at once, each through its embedded node against a flood
server of its own, and every paced line goes to both servers together, so that both see the same machine.
The builds swap places (which starts first) from pair to pair. Prints each pair's CPU per line and the mean
difference. Usage:
  bench/paced_pairs.py BASE OTHER [--pairs N] [--paced-seconds S]
"""
import argparse
import os
import statistics
import sys

import bench


def run_pair(paths, seconds):
    runs = []
    try:
        for path in paths:
            client = bench.Yarnwick(argparse.Namespace(client=path, paced_seconds=seconds, keys=0,
                                                       tcp_line=None))
            term, server = bench.connect_for_flood(client)
            runs.append((path, client, term, server))
        lines = bench.PACED_RATE * seconds
        cpu = {path: bench.cpu_seconds(term.pid()) for path, _, term, _ in runs}
        bench.send_paced([server for _, _, _, server in runs], lines, runs[0][1].modern)
        for _, client, term, server in runs:
            bench.send_shown(server, term, client, lines, 0, 0)
        return {path: (bench.cpu_seconds(term.pid()) - cpu[path]) / lines * 1e6
                for path, _, term, _ in runs}
    finally:
        for _, client, term, server in runs:
            term.close()
            server.close()
            client.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("other")
    parser.add_argument("--pairs", type=int, default=6)
    parser.add_argument("--paced-seconds", type=int, default=30)
    args = parser.parse_args()
    paths = [os.path.abspath(args.base), os.path.abspath(args.other)]
    differences = []
    for pair in range(args.pairs):
        figures = run_pair(paths if pair % 2 == 0 else paths[::-1], args.paced_seconds)
        differences.append(figures[paths[1]] - figures[paths[0]])
        print(f"pair {pair + 1}: base {figures[paths[0]]:.1f}, other {figures[paths[1]]:.1f} µs CPU per line",
              flush=True)
    print(f"other - base: mean {statistics.mean(differences):+.2f} µs per line, "
          f"{sum(d < 0 for d in differences)} of {len(differences)} pairs lower")


if __name__ == "__main__":
    sys.exit(main())
