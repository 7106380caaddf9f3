#!/usr/bin/env python3
"""Where the instructions of one phase of PASSCOST.COM go, from a QEMU log.

    trace_profile.py LOG ELF FIRST LAST SECTORS [SEGMENT]

LOG is QEMU's "-d exec,nochain,in_asm" log of a run of the program ELF
describes, loaded at SEGMENT:0100h (hex, default 1000: PASSCOST.COM as the
test boot sector loads it; a symbol's linear address is its value + 16 x
SEGMENT); the phase runs from the first executed block at symbol
FIRST up to the next one at symbol LAST (names as nm -C prints them,
without namespaces of no name and parameter lists). Each executed block
counts the instructions of its translation. Prints the instructions per
function, divided by SECTORS, firmware under the program function that
called it (video BIOS at C0000h, system BIOS from E0000h, other code, such
as a DOS's handlers, elsewhere), most first, then the sums of code outside
the program and of the program's own.
"""
import bisect
import collections
import re
import subprocess
import sys

VIDEO_BIOS = range(0xC0000, 0xD0000)
SYSTEM_BIOS = range(0xE0000, 0x100000)
TRACE = re.compile(r'^Trace \d+: (0x[0-9a-f]+) \[[0-9a-f]+/([0-9a-f]+)/')


def plain(name):
    return name.replace('(anonymous namespace)::', '').split('(')[0]


def symbols(elf, base):
    out = subprocess.run(['nm', '-C', '-S', elf], capture_output=True,
                         text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) == 4 and parts[2] in 'tT':
            table.append((int(parts[0], 16) + base, int(parts[1], 16),
                          plain(parts[3])))
    table.sort()
    return table


def address(table, name):
    for start, _, symbol in table:
        if symbol == name:
            return start
    sys.exit('trace_profile: no function %s in the program' % name)


def profile(log, table, first, last):
    starts = [s[0] for s in table]

    def function_at(pc):
        i = bisect.bisect_right(starts, pc) - 1
        if i >= 0 and pc < table[i][0] + table[i][1]:
            return table[i][2]
        return None

    sizes = {}  # translated block (host address) -> instructions
    pending = None
    inside = False
    caller = '?'
    totals = collections.Counter()
    with open(log, errors='replace') as f:
        for line in f:
            if line.startswith('IN:'):
                pending = 0
                continue
            if pending is not None and line.startswith('0x'):
                pending += 1
                continue
            m = TRACE.match(line)
            if not m:
                continue
            block, pc = m.group(1), int(m.group(2), 16)
            if pending is not None:
                sizes[block] = pending
                pending = None
            if not inside:
                inside = pc == first
                if not inside:
                    continue
            elif pc == last:
                break
            n = sizes.get(block, 1)
            name = function_at(pc)
            if name is not None:
                caller = name
                totals[name] += n
            elif pc in VIDEO_BIOS:
                totals['[video BIOS] under ' + caller] += n
            elif pc in SYSTEM_BIOS:
                totals['[system BIOS] under ' + caller] += n
            else:
                totals['[other code] under ' + caller] += n
    return totals


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    log, elf, first, last, sectors = sys.argv[1:6]
    segment = int(sys.argv[6], 16) if len(sys.argv) == 7 else 0x1000
    table = symbols(elf, segment * 16)
    totals = profile(log, table, address(table, first), address(table, last))
    sectors = int(sectors)
    for name, n in totals.most_common():
        print('%9.1f  %s' % (n / sectors, name))
    firmware = sum(n for name, n in totals.items() if name.startswith('['))
    program = sum(totals.values()) - firmware
    print('%9.1f  outside the program, a sector' % (firmware / sectors))
    print('%9.1f  the program, a sector' % (program / sectors))
    print('%9.1f  all, a sector' % ((firmware + program) / sectors))


if __name__ == '__main__':
    main()
