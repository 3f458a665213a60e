#!/usr/bin/env python3
"""Generates the boolean circuits of the eight DES S-boxes for the bitsliced cipher.

Each S-box is a function of six input bits to four output bits. The circuits are found by a
randomised search: an output is built from the gates already made whenever possible (one gate
over two existing signals, or a complement), otherwise it is split on one input bit (x & C,
~x & C, x | C, or B ^ (x & C)) with the halves only required to be right where they matter.
The split is chosen by an estimate of what its halves cost (nothing when a signal already fits,
otherwise a cost growing with the number of input bits the half depends on), with some noise.
Many random restarts per S-box keep the smallest circuit, whose gates are then ordered so that
few signals are live at once (fewer spills to the stack). Every circuit is checked exhaustively
against the S-box table before it is written.

Usage: gen_sboxes.py [--restarts N] [--seed S] > src/data/DesSboxes.inc

Gates: and, or, xor, andn (andn(a, b) = ~a & b, one instruction on the vector units) and not.
"""

import argparse
import random
import sys

FULL = (1 << 64) - 1

S = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]


def input_table(i):
    """Truth table of input bit i (0 = the first of the six, the most significant)."""
    return sum(1 << v for v in range(64) if (v >> (5 - i)) & 1)


def output_tables(box):
    """Truth tables of the four output bits (0 = the most significant)."""
    tables = [0, 0, 0, 0]
    for v in range(64):
        row = ((v >> 4) & 2) | (v & 1)
        col = (v >> 1) & 15
        out = S[box][row * 16 + col]
        for j in range(4):
            if (out >> (3 - j)) & 1:
                tables[j] |= 1 << v
    return tables


INPUTS = [input_table(i) for i in range(6)]
# Weights of the split choice, drawn anew for every restart so the restarts explore.
NOISE = 0.6
W = 2.0


class Circuit:
    def __init__(self):
        self.tables = list(INPUTS)
        self.gates = []  # (op, a, b) for node 6 + index

    def copy(self):
        other = Circuit.__new__(Circuit)
        other.tables = list(self.tables)
        other.gates = list(self.gates)
        return other

    def add(self, op, a, b=None):
        ta = self.tables[a]
        tb = self.tables[b] if b is not None else 0
        if op == "and":
            t = ta & tb
        elif op == "or":
            t = ta | tb
        elif op == "xor":
            t = ta ^ tb
        elif op == "andn":
            t = ~ta & tb & FULL
        else:
            t = ~ta & FULL
        self.tables.append(t)
        self.gates.append((op, a, b))
        return len(self.tables) - 1


def find_one_gate(circ, f, care):
    """A node matching f on care with at most one new gate, or None."""
    fc = f & care
    masked = [t & care for t in circ.tables]
    for i, t in enumerate(masked):
        if t == fc:
            return i
    index = {}
    for i, t in enumerate(masked):
        index.setdefault(t, i)
    nfc = ~f & care
    for i, t in enumerate(masked):
        if t == nfc:
            return circ.add("not", i)
    # xor: t ^ u == f on care
    for i, t in enumerate(masked):
        j = index.get(t ^ fc)
        if j is not None and j != i:
            return circ.add("xor", i, j)
    # and: both cover f
    sup = [i for i, t in enumerate(masked) if t & fc == fc]
    for a in range(len(sup)):
        ta = masked[sup[a]]
        for b in range(a + 1, len(sup)):
            if ta & masked[sup[b]] == fc:
                return circ.add("and", sup[a], sup[b])
    # or: both inside f
    sub = [i for i, t in enumerate(masked) if t & ~fc == 0]
    for a in range(len(sub)):
        ta = masked[sub[a]]
        for b in range(a + 1, len(sub)):
            if ta | masked[sub[b]] == fc:
                return circ.add("or", sub[a], sub[b])
    # andn: ~t & u == f, with u covering f and t inside ~f
    cmp = [i for i, t in enumerate(masked) if t & fc == 0]
    for i in cmp:
        ti = masked[i]
        for j in sup:
            if ~ti & masked[j] & care == fc:
                return circ.add("andn", i, j)
    return None


def essential(f, care):
    """Number of input bits f depends on inside the care set."""
    n = 0
    for i in range(6):
        d = 1 << (5 - i)
        lo = ~INPUTS[i] & FULL
        if ((f >> d) ^ f) & (care >> d) & care & lo:
            n += 1
    return n


def estimate(circ, f, care):
    fc = f & care
    for t in circ.tables:
        if t & care == fc:
            return 0
    return 1 + W * essential(f, care)


def build(circ, f, care, rng):
    f &= FULL
    care &= FULL
    found = find_one_gate(circ, f, care)
    if found is not None:
        return found
    options = []
    for i in range(6):
        x = INPUTS[i]
        lo = f & care & ~x & FULL
        hi = f & care & x
        # a split must leave points on both sides
        lo_pts = care & ~x & FULL
        hi_pts = care & x
        if lo_pts == 0 or hi_pts == 0:
            continue
        if lo == 0:
            options.append(("and", i))
        if hi == 0:
            options.append(("andn", i))
        if (~f & care & x) == 0:
            options.append(("or", i))
        options.append(("mux", i))
        options.append(("muxn", i))
    scored = []
    for kind, i in options:
        x = INPUTS[i]
        lo = care & ~x & FULL
        hi = care & x
        if kind in ("and", "andn", "or"):
            sub = hi if kind == "and" else lo
            score = 1 + estimate(circ, f, sub)
        else:
            # cofactors: B takes one half, C the difference of the halves on the other
            d = 1 << (5 - i)
            f0 = f & ~x & FULL
            f0 |= f0 << d
            f1 = f & x
            f1 |= f1 >> d
            if kind == "mux":
                score = 2 + estimate(circ, f0, lo) + estimate(circ, f0 ^ f1, hi)
            else:
                score = 2 + estimate(circ, f1, hi) + estimate(circ, f0 ^ f1, lo)
        scored.append((score + rng.random() * NOISE, kind, i))
    scored.sort()
    options = [(k, i) for _, k, i in scored]
    kind, i = options[0]
    x = INPUTS[i]
    if kind == "and":
        c = build(circ, f, care & x, rng)
        return circ.add("and", i, c)
    if kind == "andn":
        c = build(circ, f, care & ~x & FULL, rng)
        return circ.add("andn", i, c)
    if kind == "or":
        c = build(circ, f, care & ~x & FULL, rng)
        return circ.add("or", i, c)
    if kind == "mux":
        b = build(circ, f, care & ~x & FULL, rng)
        rest = (f ^ circ.tables[b]) & care & x
        if rest == 0:
            return b
        c = build(circ, f ^ circ.tables[b], care & x, rng)
        t = circ.add("and", i, c)
        return circ.add("xor", b, t)
    b = build(circ, f, care & x, rng)
    rest = (f ^ circ.tables[b]) & care & ~x & FULL
    if rest == 0:
        return b
    c = build(circ, f ^ circ.tables[b], care & ~x & FULL, rng)
    t = circ.add("andn", i, c)
    return circ.add("xor", b, t)


def prune(circ, outs):
    """Drops gates no output needs and renumbers."""
    needed = set(outs)
    for n in range(len(circ.tables) - 1, 5, -1):
        if n in needed:
            op, a, b = circ.gates[n - 6]
            needed.add(a)
            if b is not None:
                needed.add(b)
    mapping = {i: i for i in range(6)}
    pruned = Circuit()
    for n in range(6, len(circ.tables)):
        if n in needed:
            op, a, b = circ.gates[n - 6]
            mapping[n] = pruned.add(op, mapping[a], mapping[b] if b is not None else None)
    return pruned, [mapping[o] for o in outs]


def search(box, restarts, rng):
    global NOISE, W
    targets = output_tables(box)
    best = None
    for _ in range(restarts):
        NOISE = rng.uniform(0.2, 1.5)
        W = rng.uniform(1.0, 3.0)
        circ = Circuit()
        order = list(range(4))
        rng.shuffle(order)
        outs = [None] * 4
        for j in order:
            outs[j] = build(circ, targets[j], FULL, rng)
        circ, outs = prune(circ, outs)
        if best is None or len(circ.gates) < len(best[0].gates):
            best = (circ, outs)
    return best


def verify(box, circ, outs):
    targets = output_tables(box)
    for j in range(4):
        if circ.tables[outs[j]] != targets[j]:
            raise SystemExit("S%d output %d does not match the table" % (box + 1, j))
    # and evaluate gate by gate on every input, independently of the tables above
    for v in range(64):
        vals = [(v >> (5 - i)) & 1 for i in range(6)]
        for op, a, b in circ.gates:
            x = vals[a]
            y = vals[b] if b is not None else 0
            vals.append({"and": x & y, "or": x | y, "xor": x ^ y,
                         "andn": (1 - x) & y, "not": 1 - x}[op])
        row = ((v >> 4) & 2) | (v & 1)
        out = S[box][row * 16 + ((v >> 1) & 15)]
        for j in range(4):
            if vals[outs[j]] != (out >> (3 - j)) & 1:
                raise SystemExit("S%d output %d wrong at %d" % (box + 1, j, v))


def schedule(circ, outs):
    """The same circuit with its gates reordered so that fewer signals are live at once.

    The compiler keeps the order of the generated code, and a signal that stays live long
    ends up on the stack. Greedy list scheduling: among the gates whose inputs are ready, take
    the one that ends the most signals (its inputs' last use), the earliest on a tie. Outputs
    are taken into their words as soon as they exist (see emit).
    """
    gates = circ.gates
    remaining = {}
    for op, a, b in gates:
        for x in (a, b):
            if x is not None:
                remaining[x] = remaining.get(x, 0) + 1
    for o in outs:
        remaining[o] = remaining.get(o, 0) + 1
    done = set(range(6))
    pending = list(range(len(gates)))
    order = []
    while pending:
        best = None
        for g in pending:
            op, a, b = gates[g]
            if a not in done or (b is not None and b not in done):
                continue
            operands = {a} if b is None or b == a else {a, b}
            ends = 0
            for x in operands:
                use = (a == x) + (b == x)
                if remaining[x] == use:
                    ends += 1
            if best is None or ends > best[0]:
                best = (ends, g)
        g = best[1]
        pending.remove(g)
        order.append(g)
        op, a, b = gates[g]
        remaining[a] -= 1
        if b is not None:
            remaining[b] -= 1
        done.add(6 + g)
    mapping = {i: i for i in range(6)}
    scheduled = Circuit()
    for g in order:
        op, a, b = gates[g]
        mapping[6 + g] = scheduled.add(op, mapping[a], mapping[b] if b is not None else None)
    return scheduled, [mapping[o] for o in outs]


def emit(box, circ, outs):
    lines = []
    lines.append("// S%d: %d gates." % (box + 1, len(circ.gates)))
    lines.append("template <class V>")
    lines.append("TOVA_DES_INLINE void sbox%d(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, "
                 "V& o2, V& o3) {" % (box + 1))
    name = {i: "a%d" % i for i in range(6)}
    for n, (op, a, b) in enumerate(circ.gates, start=6):
        name[n] = "t%d" % n
        if op == "and":
            expr = "%s & %s" % (name[a], name[b])
        elif op == "or":
            expr = "%s | %s" % (name[a], name[b])
        elif op == "xor":
            expr = "%s ^ %s" % (name[a], name[b])
        elif op == "andn":
            expr = "~%s & %s" % (name[a], name[b])
        else:
            expr = "~%s" % name[a]
        lines.append("    const V %s = %s;" % (name[n], expr))
        for j in range(4):
            if outs[j] == n:
                lines.append("    o%d ^= %s;" % (j, name[n]))
    lines.append("}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--restarts", type=int, default=8000, help="random restarts per S-box")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    out = [
        "// Generated by tools/des-sbox-gen/gen_sboxes.py (--restarts %d --seed %d); do not edit."
        % (args.restarts, args.seed),
        "// The DES S-boxes as boolean circuits for the bitsliced cipher: inputs a0..a5 are the six",
        "// S-box input bits (a0 the first), o0..o3 receive the four output bits (o0 the first) by",
        "// exclusive-or. Each circuit was checked on all 64 inputs against the S-box table.",
        "",
    ]
    total = 0
    for box in range(8):
        circ, outs = schedule(*search(box, args.restarts, rng))
        verify(box, circ, outs)
        total += len(circ.gates)
        print("S%d: %d gates" % (box + 1, len(circ.gates)), file=sys.stderr)
        out.append(emit(box, circ, outs))
        out.append("")
    print("total %d gates" % total, file=sys.stderr)
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
