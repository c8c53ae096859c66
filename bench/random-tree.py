#!/usr/bin/env python3
"""Writes a random tree as CSV (id,parent,name,size) with a fixed seed: every inner node has
2 to 10 children, leaves lie at most 8 levels deep, leaf weights are log-normal. Nodes are
split breadth-first until the tree holds at least the requested number of leaves; when the
depth limit stops that pass early, the nodes it left as leaves by chance are split too. With --shape star, every leaf hangs from the root (one folder of many files)."""
import argparse
import random
import sys

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("leaves", type=int)
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--max-depth", type=int, default=8)
parser.add_argument("--output", default="-")
parser.add_argument("--shape", choices=["random", "star"], default="random")
args = parser.parse_args()

rng = random.Random(args.seed)
parent = [None]
depth = [0]
leaves = 1
cursor = 0
# Nodes left as leaves by chance, split after all when the breadth-first pass runs out of
# nodes before the tree has enough leaves (the depth limit caps what one pass can reach).
spared = []
if args.shape == "star":
    parent += [0] * args.leaves
    depth += [1] * args.leaves
    leaves = args.leaves
while args.shape == "random" and leaves < args.leaves:
    if cursor < len(parent):
        node = cursor
        cursor += 1
        if depth[node] >= args.max_depth:
            continue
        # Some nodes stay leaves so that depths vary.
        if node > 0 and rng.random() < 0.25:
            spared.append(node)
            continue
    elif spared:
        node = spared.pop(0)
    else:
        break
    children = rng.randint(2, 10)
    leaves += children - 1
    for _ in range(children):
        parent.append(node)
        depth.append(depth[node] + 1)

inner = [False] * len(parent)
for p in parent[1:]:
    inner[p] = True

out = sys.stdout if args.output == "-" else open(args.output, "w")
out.write("id,parent,name,size\n")
for i, p in enumerate(parent):
    weight = "" if inner[i] else "%.6g" % rng.lognormvariate(0.0, 1.0)
    out.write("%d,%s,n%d,%s\n" % (i, "" if p is None else p, i, weight))
