#!/usr/bin/env python3
"""hot-text.py: write the linker script that gathers the code kaon's runs enter.

usage: scripts/hot-text.py [-b BUILD] [-o SCRIPT] [-j JOBS] [FILE|DIR ...]

A run's peak memory includes every page of kaon's text it maps, and the
kernel maps text in whole 64 KB windows around each page a run enters. This
script runs BUILD/kaon (default options) on every PLA file given (default:
tests/data/corpus), under gdb with a one-shot breakpoint on every function,
so that it sees the code as this machine runs it (glibc picks its string
functions by CPU). It then looks up each function entered in BUILD/kaon.map
and writes SCRIPT (default Apps/KAON/hot-text.ld): one output section, ahead
of .text, holding those input sections, those entered by most files first.

The script only moves code, so kaon computes the same with any version of it;
a function that is missing from it costs memory, not correctness. Rerun this
after changes that add or rename functions on the default path.
"""

import argparse
import bisect
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

try:
    import gdb  # present only when gdb runs this file as its script
except ImportError:
    gdb = None


def trace_inside_gdb():
    """Runs kaon to its exit, recording the entry address of each function it enters."""
    exe = gdb.current_progspace().filename
    entries = set()
    nm = subprocess.run(['nm', '--defined-only', exe], capture_output=True, text=True, check=True)
    for line in nm.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in 'tTwWi':
            entries.add(int(fields[0], 16))
    gdb.execute('set breakpoint always-inserted on')
    gdb.execute('starti', to_string=True)
    entered = {gdb.selected_frame().pc()}
    for address in entries:
        gdb.Breakpoint('*0x%x' % address, internal=True, temporary=True)
    while True:
        try:
            gdb.execute('continue', to_string=True)
        except gdb.error:
            break
        if not gdb.selected_inferior().pid:
            break
        entered.add(gdb.selected_frame().pc())
    with open(os.environ['KAON_HOT_TEXT_OUT'], 'w') as out:
        out.write(''.join('%x\n' % a for a in sorted(entered)))


def text_sections(map_file):
    """The input sections of the text output sections: (address, size, name, file)."""
    sections = []
    lines = open(map_file).read().split('\n')
    in_text = False
    for i, line in enumerate(lines):
        if line and not line.startswith(' '):
            in_text = line.split()[0] in ('.text', '.text.hot')
            continue
        if not in_text or not line.startswith(' .'):
            continue
        fields = line.split()
        if len(fields) == 1 and i + 1 < len(lines):
            fields += lines[i + 1].split()
        if len(fields) >= 4 and fields[1].startswith('0x'):
            size = int(fields[2], 16)
            if size:
                sections.append((int(fields[1], 16), size, fields[0], ' '.join(fields[3:])))
    sections.sort()
    return sections


def pattern(name, origin):
    """The linker script pattern that picks this input section and, as far as
    it can, no other. With one section per function, as in kaon's objects and
    most of libstdc++'s, the section's name is the function's; the C library's
    objects keep one .text each, named by the file."""
    generic = name in ('.text', '.text.unlikely', '.text.hot', '.text.startup', '.text.exit')
    member = re.match(r'(?:.*/)?([^/]+\.a)\(([^)]+)\)$', origin)
    if member and member.group(1) in ('libc.a', 'libgcc.a', 'libgcc_eh.a', 'libm.a'):
        generic = True
    if not generic:
        return '*(%s)' % name
    if member:
        return '*%s:%s(%s)' % (member.group(1), member.group(2), name)
    return '*%s(%s)' % (os.path.basename(origin), name)


def trace(exe, pla, script):
    """The functions entered by two runs on pla: one into an empty directory,
    one over the files the first wrote, which takes other paths."""
    entered = set()
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'entered')
        env = dict(os.environ, KAON_HOT_TEXT_OUT=out)
        for _ in range(2):
            # Standard output goes to /dev/null as in the benchmarks: stdio
            # asks isatty of a character device, not of a file.
            run = subprocess.run(['gdb', '-q', '-batch', '-nx',
                                  '-ex', 'set args %s result.pla >/dev/null 2>/dev/null' % pla,
                                  '-x', script, exe],
                                 cwd=work, env=env, capture_output=True, text=True, timeout=600)
            if not os.path.exists(out):
                raise RuntimeError('%s: no trace (%s)' % (pla, run.stderr.strip()[-200:]))
            entered.update(int(line, 16) for line in open(out).read().split())
            os.remove(out)
    return entered


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description='Write the linker script of kaon\'s hot text.')
    parser.add_argument('-b', '--build', default=os.path.join(root, 'build'))
    parser.add_argument('-o', '--output', default=os.path.join(root, 'Apps', 'KAON', 'hot-text.ld'))
    parser.add_argument('-j', '--jobs', type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument('inputs', nargs='*')
    args = parser.parse_args()

    exe = os.path.join(args.build, 'kaon')
    map_file = os.path.join(args.build, 'kaon.map')
    for needed in (exe, map_file):
        if not os.path.exists(needed):
            sys.exit('hot-text: %s is missing (build kaon first)' % needed)
    files = []
    for item in args.inputs or [os.path.join(root, 'tests', 'data', 'corpus')]:
        if os.path.isdir(item):
            for top, _, names in os.walk(item):
                files += [os.path.join(top, n) for n in names if n.endswith('.pla')]
        else:
            files.append(item)
    files = sorted(os.path.abspath(f) for f in files)

    sections = text_sections(map_file)
    starts = [s[0] for s in sections]
    files_entering = {}
    script = os.path.abspath(__file__)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for entered in pool.map(lambda f: trace(exe, f, script), files):
            hit = set()
            for address in entered:
                k = bisect.bisect_right(starts, address) - 1
                if k >= 0 and address < sections[k][0] + sections[k][1]:
                    hit.add(k)
            for k in hit:
                files_entering[k] = files_entering.get(k, 0) + 1

    # By name within each count, so that the script does not change with the
    # layout of the kaon it was made from.
    order = sorted(files_entering, key=lambda k: (-files_entering[k], pattern(*sections[k][2:])))
    patterns = []
    for k in order:
        p = pattern(*sections[k][2:])
        if p not in patterns:
            patterns.append(p)
    size = sum(sections[k][1] for k in order)
    with open(args.output, 'w') as out:
        out.write('/* Written by scripts/hot-text.py from default runs on %d files: the\n'
                  '   %d functions they enter (%d bytes), ahead of the rest of the text,\n'
                  '   so that a run maps as few of its pages as it can. */\n'
                  % (len(files), len(order), size))
        out.write('SECTIONS\n{\n  .text.hot :\n  {\n')
        out.write(''.join('    %s\n' % p for p in patterns))
        out.write('  }\n}\nINSERT BEFORE .text;\n')
    print('hot-text: %d functions, %d bytes, from %d files -> %s' % (len(order), size, len(files), args.output))


if gdb is not None:
    trace_inside_gdb()
elif __name__ == '__main__':
    main()
