#!/usr/bin/env python3
"""hot-text.py: write the linker script that gathers what kaon's runs touch.

usage: scripts/hot-text.py [-b BUILD] [-o SCRIPT] [-j JOBS] [FILE|DIR ...]

A run's peak memory includes every page of kaon's own file it maps, and the
kernel maps them in whole 64 KB windows around each page a run touches. This
script runs BUILD/kaon (default options, and -seed 1 as the benchmarks do)
on every PLA file given (default: tests/data/corpus):
- under gdb, with a one-shot breakpoint on every function, so that it sees
  the code as this machine runs it (glibc picks its string functions by CPU);
- under valgrind's lackey and strace, for the read-only data that the
  program and the kernel (reading paths) read.
It looks each function and constant up in BUILD/kaon.map and writes SCRIPT
(default Apps/KAON/hot-text.ld): the code in one output section ahead of
.text, the constants in one after .rodata, next to the unwind tables whose
first bytes every run reads; those touched by most files first.

The script only moves code and data, so kaon computes the same with any
version of it; what is missing from it costs memory, not correctness. Rerun
it (about a minute) after changes that add or rename functions on the
default path.
"""

import argparse
import bisect
import concurrent.futures
import os
import re
import shlex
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


def input_sections(map_file, outputs):
    """The input sections of the named output sections: (address, size, name, file)."""
    sections = []
    lines = open(map_file).read().split('\n')
    inside = False
    for i, line in enumerate(lines):
        if line and not line.startswith(' '):
            inside = line.split()[0] in outputs
            continue
        if not inside or not line.startswith(' .'):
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
    it can, no other. With one section per function or object, as in kaon's
    objects and most of libstdc++'s, the section's name is the function's; the
    C library's objects keep one .text and .rodata each, and every object its
    constants and strings in sections of a common name: those go by file."""
    generic = (name in ('.text', '.text.unlikely', '.text.hot', '.text.startup', '.text.exit') or
               re.match(r'\.rodata(\.(str|cst)[0-9.]*)?$', name) is not None)
    member = re.match(r'(?:.*/)?([^/]+\.a)\(([^)]+)\)$', origin)
    if member and member.group(1) in ('libc.a', 'libgcc.a', 'libgcc_eh.a', 'libm.a'):
        generic = True
    if not generic:
        return '*(%s)' % name
    if member:
        return '*%s:%s(%s)' % (member.group(1), member.group(2), name)
    return '*%s(%s)' % (os.path.basename(origin), name)


RUNS = ('', '-seed 1 ')
DATA_FILES = 40
MERGED = re.compile(r'\.(str|cst)[0-9]')


def trace(exe, pla, script):
    """The functions entered by two runs on pla: one into an empty directory,
    and one with a fixed seed, as the benchmarks run, over the files the
    first wrote, which takes other paths."""
    entered = set()
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'entered')
        env = dict(os.environ, KAON_HOT_TEXT_OUT=out)
        for options in RUNS:
            # Standard output goes to /dev/null as in the benchmarks: stdio
            # asks isatty of a character device, not of a file.
            run = subprocess.run(['gdb', '-q', '-batch', '-nx',
                                  '-ex', 'set args %s%s result.pla >/dev/null 2>/dev/null' % (options, pla),
                                  '-x', script, exe],
                                 cwd=work, env=env, capture_output=True, text=True, timeout=600)
            if not os.path.exists(out):
                raise RuntimeError('%s: no trace (%s)' % (pla, run.stderr.strip()[-200:]))
            entered.update(int(line, 16) for line in open(out).read().split())
            os.remove(out)
    return entered


def trace_reads(exe, pla, low, high):
    """The addresses in [low, high) that the same two runs read: the program
    itself, from valgrind's lackey (the static binary's data lies below 2^32,
    where lackey writes addresses as 8 hex digits), and the kernel, which
    reads the paths the system calls name, from strace's raw arguments.
    Lackey runs a thousand times slower than kaon: a run is cut off after 20
    seconds."""
    read = set()
    with tempfile.TemporaryDirectory() as work:
        for options in RUNS:
            args = '%s %s%s result.pla' % (shlex.quote(exe), options, shlex.quote(pla))
            lackey = ('timeout 20 valgrind --tool=lackey --trace-mem=yes --log-fd=3 %s 3>&1 >/dev/null 2>&1 '
                      "| grep -E '^ [LM] 00[0-9a-f]{6},'" % args)
            run = subprocess.run(['sh', '-c', lackey], cwd=work, capture_output=True, text=True, timeout=600)
            for line in run.stdout.splitlines():
                address, size = line[3:].split(',')
                # A vector load may start before the string it scans.
                first = int(address, 16)
                read.update(a for a in (first, first + int(size) - 1) if low <= a < high)
            subprocess.run(['sh', '-c', 'strace -qq -e raw=all -o calls %s >/dev/null 2>&1' % args],
                           cwd=work, timeout=600)
            for value in re.findall(r'0x[0-9a-f]+', open(os.path.join(work, 'calls')).read()):
                if low <= int(value, 16) < high:
                    read.add(int(value, 16))
    return read


def count_files(sections, traces):
    """How many traces fall into each section (by index)."""
    starts = [s[0] for s in sections]
    files = {}
    for addresses in traces:
        hit = set()
        for address in addresses:
            k = bisect.bisect_right(starts, address) - 1
            if k >= 0 and address < sections[k][0] + sections[k][1]:
                hit.add(k)
        for k in hit:
            files[k] = files.get(k, 0) + 1
    return files


def hot_patterns(sections, files):
    """The patterns of the sections counted, those in most files first, by
    name within each count, so that the script does not change with the
    layout of the kaon it was made from."""
    order = sorted((k for k in files if sections[k][2] != '.fini'),
                   key=lambda k: (-files[k], pattern(*sections[k][2:])))
    patterns = []
    for k in order:
        p = pattern(*sections[k][2:])
        if p not in patterns:
            patterns.append(p)
    return patterns, len(order), sum(sections[k][1] for k in order)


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

    script = os.path.abspath(__file__)
    text = input_sections(map_file, ('.text', '.text.hot'))
    data = input_sections(map_file, ('.rodata', '.rodata.hot'))
    low = min([s[0] for s in data] or [0])
    high = max([s[0] + s[1] for s in data] or [0])
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        entered = count_files(text, pool.map(lambda f: trace(exe, f, script), files))
        # The constants read hardly depend on the function: the smallest
        # files take the paths that read them, and lackey gets through them.
        small = sorted(files, key=os.path.getsize)[:DATA_FILES]
        read = count_files(data, pool.map(lambda f: trace_reads(exe, f, low, high), small))
    code, functions, code_size = hot_patterns(text, entered)
    constants, _, table_size = hot_patterns(data, {k: n for k, n in read.items() if not MERGED.search(data[k][2])})
    # Strings and constants are merged across objects: a read lands in
    # whichever object's section holds the copy kept, which moves with the
    # script. They are few (about 44 KB), so all of them go in by name.
    merged = sum(sec[1] for sec in data if MERGED.search(sec[2]))
    if merged + table_size > 56 << 10:
        print('hot-text: %d bytes of read-only data no longer fit one window with the unwind tables'
              % (merged + table_size), file=sys.stderr)
    with open(args.output, 'w') as out:
        out.write('/* Written by scripts/hot-text.py from default runs on %d files.\n'
                  '   The code they enter (%d functions, %d bytes) goes ahead of the rest\n'
                  '   of the text; all strings and constants, and the other read-only data\n'
                  '   they read (%d bytes), after the rest of the read-only data, in one\n'
                  '   64 KB window with the start of the unwind tables, which every run\n'
                  '   reads: a run maps as few of the program\'s pages as it can. */\n'
                  % (len(files), functions, code_size, table_size))
        # Every run ends in _fini, whose pieces would otherwise open a window
        # of their own at the end of the text.
        out.write('SECTIONS\n{\n  .text.hot :\n  {\n    KEEP (*(SORT_NONE(.fini)))\n')
        out.write(''.join('    %s\n' % p for p in code))
        out.write('  }\n}\nINSERT BEFORE .text;\n')
        out.write('SECTIONS\n{\n  .rodata.hot ALIGN(0x10000) :\n  {\n')
        out.write('    *(.rodata.str* .rodata.cst* .rodata.*.str*)\n')
        out.write(''.join('    %s\n' % p for p in constants))
        out.write('  }\n}\nINSERT AFTER .rodata;\n')
    print('hot-text: %d functions (%d bytes), %d bytes of strings and constants and %d more bytes read,'
          ' from %d files -> %s' % (functions, code_size, merged, table_size, len(files), args.output))


if gdb is not None:
    trace_inside_gdb()
elif __name__ == '__main__':
    main()
