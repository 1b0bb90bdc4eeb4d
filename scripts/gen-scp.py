#!/usr/bin/env python3
"""Random set-covering problems in the OR-Library format, shaped like its
NRE-NRH sets (random entries, costs drawn uniformly), deterministic by seed.

usage: scripts/gen-scp.py KIND SEED > problem.txt
       scripts/gen-scp.py ROWS COLUMNS DENSITY MAXCOST SEED > problem.txt
  KIND: nre (500 x 5000, 10%), nrf (500 x 5000, 20%), nrg (1000 x 10000, 2%),
        nrh (1000 x 10000, 5%); costs 1 to 100.
Every row gets at least two columns and every column at least one row."""
import random
import sys

KINDS = {
    "nre": (500, 5000, 0.10, 100),
    "nrf": (500, 5000, 0.20, 100),
    "nrg": (1000, 10000, 0.02, 100),
    "nrh": (1000, 10000, 0.05, 100),
}


def generate(rows, columns, density, max_cost, seed):
    rng = random.Random(seed)
    cover = [set() for _ in range(rows)]
    for i in range(rows):
        # The number of entries of a row around its expected count.
        count = max(2, min(columns, round(rng.gauss(density * columns, (density * columns) ** 0.5))))
        cover[i].update(rng.sample(range(columns), count))
    used = set().union(*cover)
    for j in range(columns):
        if j not in used:
            cover[rng.randrange(rows)].add(j)
    costs = [rng.randint(1, max_cost) for _ in range(columns)]
    out = [f"{rows} {columns}"]
    for k in range(0, columns, 12):
        out.append(" ".join(map(str, costs[k:k + 12])))
    for i in range(rows):
        cols = sorted(cover[i])
        out.append(str(len(cols)))
        for k in range(0, len(cols), 12):
            out.append(" ".join(str(j + 1) for j in cols[k:k + 12]))
    return "\n".join(out) + "\n"


def main(argv):
    try:
        if len(argv) == 3 and argv[1] in KINDS:
            rows, columns, density, max_cost = KINDS[argv[1]]
            seed = int(argv[2])
        elif len(argv) == 6:
            rows, columns, density, max_cost, seed = int(argv[1]), int(argv[2]), float(argv[3]), int(argv[4]), int(argv[5])
        else:
            raise ValueError
        if rows < 1 or columns < 2 or not 0 < density <= 1 or max_cost < 1:
            raise ValueError
    except ValueError:
        sys.stderr.write(__doc__)
        return 2
    sys.stdout.write(generate(rows, columns, density, max_cost, seed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
