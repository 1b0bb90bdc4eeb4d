#!/usr/bin/env python3
"""Writes an OR-Library set-covering problem as a 0-1 program in the LP
format that CBC reads: minimise the chosen columns' cost, each row covered.

    scripts/scp-lp.py problem.txt > problem.lp
"""
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: scp-lp.py problem.txt")
    with open(sys.argv[1]) as f:
        numbers = [int(x) for x in f.read().split()]
    rows, columns = numbers[0], numbers[1]
    costs = numbers[2:2 + columns]
    at = 2 + columns
    out = ["Minimize", " obj: " + " + ".join(f"{c} x{j + 1}" for j, c in enumerate(costs)), "Subject To"]
    for i in range(rows):
        k = numbers[at]
        out.append(f" r{i + 1}: " + " + ".join(f"x{j}" for j in numbers[at + 1:at + 1 + k]) + " >= 1")
        at += 1 + k
    out.append("Binary")
    out.extend(f" x{j + 1}" for j in range(columns))
    out.append("End")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
