#!/usr/bin/env python3
"""Writes a random multi-output PLA (type fd) for the scaling benchmarks.

usage: scripts/genpla.py [-s SEED] [-d DASH] [-c DCOUT] [-b BASE] INPUTS OUTPUTS TERMS [OUT.pla]

Each input position of each term is '-' with probability DASH (default 0.5),
else '0' or '1' with equal odds. Each output position is '-' (don't care)
with probability DCOUT (default 0), else '1' or '0' with equal odds; a term
gets at least one '1'. The same arguments always give the same file
(Python's Mersenne Twister, seeded with SEED, default 1).

With -b BASE the file is a function of BASE such random terms written as
TERMS pieces: a randomly chosen piece with a '-' input is split there into
its '0' and '1' halves (both keep the outputs) until there are TERMS pieces,
which are then shuffled. The function, and so its off-set, is that of the
BASE terms, however many pieces list it: the form of a large file dumped from
a smaller function (split cubes, down to minterms), as opposed to TERMS
independent random terms, whose off-set grows with TERMS.
"""
import argparse
import random
import sys


def split(rows: list, terms: int, rng: random.Random) -> None:
    """Splits random pieces of rows in place until there are terms of them, then shuffles them."""
    free = [i for i, (ins, _) in enumerate(rows) if "-" in ins]  # pieces that can still be split
    while len(rows) < terms:
        if not free:
            sys.exit("genpla: the base terms cannot be split into that many pieces")
        k = rng.randrange(len(free))
        ins, outs = rows[free[k]]
        dashes = [p for p, c in enumerate(ins) if c == "-"]
        p = dashes[rng.randrange(len(dashes))]
        rows[free[k]][0] = ins[:p] + "0" + ins[p + 1:]
        rows.append([ins[:p] + "1" + ins[p + 1:], outs])
        if len(dashes) > 1:
            free.append(len(rows) - 1)
        else:
            free[k] = free[-1]
            free.pop()
    rng.shuffle(rows)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-s", "--seed", type=int, default=1)
    ap.add_argument("-d", "--dash", type=float, default=0.5)
    ap.add_argument("-c", "--dcout", type=float, default=0.0)
    ap.add_argument("-b", "--base", type=int, default=0)
    ap.add_argument("inputs", type=int)
    ap.add_argument("outputs", type=int)
    ap.add_argument("terms", type=int)
    ap.add_argument("out", nargs="?")
    a = ap.parse_args()
    if a.inputs < 1 or a.outputs < 1 or a.terms < 0 or not 0 <= a.dash <= 1 or not 0 <= a.dcout <= 1:
        ap.error("need INPUTS >= 1, OUTPUTS >= 1, TERMS >= 0 and DASH, DCOUT in [0, 1]")
    if a.base < 0 or (a.base > 0 and a.terms < a.base):
        ap.error("need 0 <= BASE <= TERMS")
    rng = random.Random(a.seed)
    rows = []
    for _ in range(a.base if a.base else a.terms):
        ins = "".join("-" if rng.random() < a.dash else "01"[rng.getrandbits(1)] for _ in range(a.inputs))
        outs = ["-" if rng.random() < a.dcout else "01"[rng.getrandbits(1)] for _ in range(a.outputs)]
        if "1" not in outs:
            outs[rng.randrange(a.outputs)] = "1"
        rows.append([ins, "".join(outs)])
    if a.base:
        split(rows, a.terms, rng)
    lines = [f".i {a.inputs}", f".o {a.outputs}", ".type fd", f".p {len(rows)}"]
    lines += [ins + " " + outs for ins, outs in rows]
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
