#!/usr/bin/env python3
"""Writes a random multi-output PLA (type fd) for the scaling benchmarks.

usage: scripts/genpla.py [-s SEED] [-d DASH] [-c DCOUT] INPUTS OUTPUTS TERMS [OUT.pla]

Each input position of each term is '-' with probability DASH (default 0.5),
else '0' or '1' with equal odds. Each output position is '-' (don't care)
with probability DCOUT (default 0), else '1' or '0' with equal odds; a term
gets at least one '1'. The same arguments always give the same file
(Python's Mersenne Twister, seeded with SEED, default 1).
"""
import argparse
import random
import sys


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-s", "--seed", type=int, default=1)
    ap.add_argument("-d", "--dash", type=float, default=0.5)
    ap.add_argument("-c", "--dcout", type=float, default=0.0)
    ap.add_argument("inputs", type=int)
    ap.add_argument("outputs", type=int)
    ap.add_argument("terms", type=int)
    ap.add_argument("out", nargs="?")
    a = ap.parse_args()
    if a.inputs < 1 or a.outputs < 1 or a.terms < 0 or not 0 <= a.dash <= 1 or not 0 <= a.dcout <= 1:
        ap.error("need INPUTS >= 1, OUTPUTS >= 1, TERMS >= 0 and DASH, DCOUT in [0, 1]")
    rng = random.Random(a.seed)
    lines = [f".i {a.inputs}", f".o {a.outputs}", ".type fd", f".p {a.terms}"]
    for _ in range(a.terms):
        ins = "".join("-" if rng.random() < a.dash else "01"[rng.getrandbits(1)] for _ in range(a.inputs))
        outs = ["-" if rng.random() < a.dcout else "01"[rng.getrandbits(1)] for _ in range(a.outputs)]
        if "1" not in outs:
            outs[rng.randrange(a.outputs)] = "1"
        lines.append(ins + " " + "".join(outs))
    lines.append(".e")
    text = "\n".join(lines) + "\n"
    if a.out:
        with open(a.out, "w", encoding="ascii") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
