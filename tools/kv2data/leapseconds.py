"""Leap-second table "ZUZa_LSec.csv" from the IERS/NTP leap-seconds.list.

One strict-mode row (version 101) per step of TAI-UTC: year, month, day of the
step (0h UTC), whole seconds and fraction, in ascending date order.  The
list's own SHA-1 checksum ("#h" line) is verified before anything is written.
"""

import datetime
import hashlib

from . import celltable

VERSION = 101
COLUMNS = [('Y', 'int'), ('M', 'int'), ('D', 'int'), ('LS', 'int'), ('dls', 'float')]
NTP_EPOCH = datetime.datetime(1900, 1, 1)


def parse(text):
    """[(ntp seconds, TAI-UTC)], after checking the list's checksum."""
    steps = []
    updated = expires = digest = None
    for line in text.splitlines():
        if line.startswith('#$'):
            updated = line[2:].split()[0]
        elif line.startswith('#@'):
            expires = line[2:].split()[0]
        elif line.startswith('#h'):
            digest = ''.join(line[2:].split()).lower()
        elif line.strip() and not line.startswith('#'):
            fields = line.split('#')[0].split()
            steps.append((fields[0], fields[1]))
    if digest is None or updated is None or expires is None:
        raise ValueError('leap-seconds.list: no #$, #@ or #h line')
    h = hashlib.sha1()
    h.update((updated + expires + ''.join(a + b for a, b in steps)).encode('ascii'))
    if h.hexdigest() != digest:
        raise ValueError('leap-seconds.list: checksum mismatch')
    return [(int(a), int(b)) for a, b in steps]


def build(raw_dir):
    with open(raw_dir + '/leapseconds/leap-seconds.list', encoding='ascii') as f:
        steps = parse(f.read())
    rows = []
    last = None
    for ntp, offset in steps:
        when = NTP_EPOCH + datetime.timedelta(seconds=ntp)
        if when.time() != datetime.time(0, 0) or (last is not None and ntp <= last):
            raise ValueError('leap-seconds.list: step %d not at 0h or out of order' % ntp)
        last = ntp
        rows.append((when.year, when.month, when.day, offset, 0.0))
    if not 1 <= len(rows) <= 99:
        raise ValueError('%d leap-second rows; the program takes 1 to 99' % len(rows))
    text = celltable.strict_file(VERSION, COLUMNS, rows)
    return {'ZUZa_LSec.csv': text.encode('ascii')}
