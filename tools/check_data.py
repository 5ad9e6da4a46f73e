#!/usr/bin/env python3
"""Checks the committed data files.

1. Facts that need no raw data: catalogue sizes, the leap-second steps, the
   streams the classification relies on, land and water at known places on
   every ground map, marks on land, the report stylesheet turning a sample
   report into HTML.
2. When the raw data folder exists (../shared/data beside the repository, or
   --raw DIR): rebuilds every file into a temporary folder and compares it
   byte for byte with data/.  Without raw data this part is skipped with a
   note and does not fail.

Exit status 0 when every check that could run passed, 1 otherwise.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kv2data import builder, celltable, groundmap, leapseconds, streams  # noqa: E402

DATA_DIR = os.path.join(builder.REPO_DIR, 'data')
SAMPLE_REPORT = os.path.join(builder.REPO_DIR, 'tests', 'fixtures', 'data', 'sample_report_R.xml')

# (map file, longitude, latitude, expect land, place)
PLACES = [
    ('GMe136n34_16.DAT', 139.70, 35.70, True, 'Tokyo'),
    ('GMe136n34_16.DAT', 150.00, 30.00, False, 'Pacific at 150 E 30 N'),
    ('GMe136n34_16.DAT', 135.50, 34.70, True, 'Osaka'),
    ('GMe136n34_16.DAT', 141.35, 43.06, True, 'Sapporo'),
    ('GMe136n34_16.DAT', 135.00, 39.00, False, 'Sea of Japan'),
    ('GMe136n34_16.DAT', 136.10, 35.30, False, 'Lake Biwa'),
    ('GMe010n49_16.DAT', 2.35, 48.86, True, 'Paris'),
    ('GMe010n49_16.DAT', -5.00, 45.50, False, 'Bay of Biscay'),
    ('GMe010n49_16.DAT', 13.40, 52.52, True, 'Berlin'),
    ('GMe010n49_16.DAT', 18.00, 40.00, False, 'Ionian Sea'),
    ('GMe010n49_16.DAT', 4.00, 55.00, False, 'North Sea'),
    ('GMe000n35_55.DAT', 10.00, 25.00, True, 'Sahara'),
    ('GMe000n35_55.DAT', -30.00, 30.00, False, 'North Atlantic'),
    ('GMe120n35_55.DAT', 100.00, 45.00, True, 'Mongolia'),
    ('GMw120n35_55.DAT', -100.00, 40.00, True, 'Kansas'),
    ('GMw120n35_55.DAT', -140.00, 30.00, False, 'North Pacific'),
    ('GMe060s35_55.DAT', 70.00, -30.00, False, 'Indian Ocean'),
    ('GMe060s35_55.DAT', 25.00, -30.00, True, 'South Africa'),
    ('GMe180s35_55.DAT', 135.00, -25.00, True, 'Australia'),
    ('GMe180s35_55.DAT', 172.00, -43.50, True, 'New Zealand'),
    ('GMw060s35_55.DAT', -60.00, -15.00, True, 'Bolivia'),
    ('GMw060s35_55.DAT', -30.00, -30.00, False, 'South Atlantic'),
]

REQUIRED_STREAMS = ['QUA', 'LYR', 'ETA', 'PER', 'ORI', 'LEO', 'GEM', 'URS', 'CAP', 'SDA', 'DRA']


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, ok, text):
        if not ok:
            self.failures.append(text)
        return ok


def read(name, mode='rb'):
    with open(os.path.join(DATA_DIR, name), mode) as f:
        return f.read()


def check_stars(c):
    lines = read('Smap2000S.csv').decode('ascii').split('\n')
    c.expect(lines[-1] == '', 'Smap2000S.csv: no final line feed')
    rows = lines[1:-1]
    c.expect(26000 <= len(rows) <= 27500, 'Smap2000S.csv: %d stars' % len(rows))
    for n, line in enumerate(rows, start=2):
        f = line.split(',')
        try:
            ra, dec, v, bv = (float(x) for x in f)
        except ValueError:
            c.expect(False, 'Smap2000S.csv line %d: %r' % (n, line))
            return
        if not (0 <= ra < 360 and -90 <= dec <= 90 and -2 < v < 10 and -1 < bv < 5):
            c.expect(False, 'Smap2000S.csv line %d out of range' % n)
            return
    bright = [r for r in rows if float(r.split(',')[2]) <= 5.0]
    c.expect(1000 < len(bright) < 2500, 'Smap2000S.csv: %d stars to V 5' % len(bright))


def check_leap_seconds(c):
    text = read('ZUZa_LSec.csv').decode('ascii')
    c.expect(text.startswith('_Version,_Y,_M,_D,_LS,_dls\n'), 'ZUZa_LSec.csv: header')
    rows = celltable.read_strict(text, leapseconds.VERSION, 5)
    c.expect(len(rows) == 28, 'ZUZa_LSec.csv: %d rows' % len(rows))
    c.expect(rows[0] == ['1972', '1', '1', '10', '0.000000'], 'ZUZa_LSec.csv: first row %r' % rows[0])
    c.expect(rows[-1] == ['2017', '1', '1', '37', '0.000000'], 'ZUZa_LSec.csv: last row %r' % rows[-1])
    dates = [tuple(int(x) for x in r[:3]) for r in rows]
    c.expect(dates == sorted(dates), 'ZUZa_LSec.csv: dates out of order')
    steps = [int(r[3]) for r in rows]
    c.expect(all(b - a == 1 for a, b in zip(steps, steps[1:])), 'ZUZa_LSec.csv: steps not +1 s')


def check_streams(c, name, marks, exact=None):
    text = read(name).decode('utf-8')
    c.expect(text.split('\n')[0] == ','.join(streams.FILE_COLUMNS), '%s: header' % name)
    rows = celltable.read_catalogue(text, len(streams.FILE_COLUMNS))
    col = {k: i for i, k in enumerate(streams.FILE_COLUMNS)}
    codes = [r[col['code']] for r in rows]
    if exact is not None:
        c.expect(len(rows) == exact, '%s: %d streams' % (name, len(rows)))
    c.expect(len(rows) >= 88, '%s: only %d streams' % (name, len(rows)))
    c.expect(len(set(codes)) == len(codes), '%s: repeated codes' % name)
    for code in REQUIRED_STREAMS:
        c.expect(code in codes, '%s: no %s' % (name, code))
    c.expect(sum(r[col['mk']] == 'E' for r in rows) == 88, '%s: not 88 established' % name)
    c.expect(all(r[col['mk']] in marks for r in rows), '%s: marks other than %s' % (name, marks))
    for r in rows:
        code = r[col['code']]
        try:
            v = {k: float(r[col[k]]) for k in ('solp', 'sol1', 'sol2', 'rap', 'decp', 'vg',
                                               'dra', 'ddec', 'dvg', 'sdr', 'sdv', 'iauno')}
            int(r[col['ns']])
        except ValueError:
            c.expect(False, '%s: %s has a cell that is not a number' % (name, code))
            continue
        c.expect(r[col['mk']] and code and not code.startswith('_'), '%s: %s mark/code' % (name, code))
        c.expect(streams.in_period(v['solp'], v['sol1'], v['sol2']),
                 '%s: %s maximum outside its period' % (name, code))
        c.expect(streams.wrap360(v['sol2'] - v['sol1']) <= 100.0, '%s: %s period too long' % (name, code))
        c.expect(0.5 <= v['sdr'] <= 5.0, '%s: %s sdr %g' % (name, code, v['sdr']))
        # Default Nv 20 must let a single-station estimate within 40 % pass.
        c.expect(20.0 * v['sdv'] / v['vg'] >= 0.4, '%s: %s sdv too small' % (name, code))
        c.expect(abs(v['dra']) < 10 and abs(v['ddec']) < 10 and abs(v['dvg']) < 2,
                 '%s: %s drift out of range' % (name, code))
    byc = {r[col['code']]: r for r in rows}
    if 'PER' in byc:
        # Perseid drift 1.46 deg RA per degree of solar longitude is 1.439 per day.
        per = byc['PER']
        c.expect(abs(float(per[col['dra']]) - 1.46 * 360 / 365.25) < 0.001, '%s: PER drift units' % name)
        c.expect(per[col['parent']].startswith('109P'), '%s: PER parent' % name)
        c.expect(abs(float(per[col['q']]) - 0.95) < 0.02, '%s: PER perihelion distance' % name)


def check_tables(c):
    eclass = read('KV2_EClass.csv').decode('ascii')
    c.expect(eclass.startswith('_Version,_e-class,_target\n'), 'KV2_EClass.csv: header')
    rows = celltable.read_strict(eclass, 101, 2)
    names = [r[0] for r in rows]
    c.expect(len(rows) >= 6 and all(n.startswith('__') and not n.startswith('___') for n in names),
             'KV2_EClass.csv: names %r' % names)
    for want in ('__aircraft', '__satellite', '__bird', '__insect', '__lightning', '__cloud'):
        c.expect(want in names, 'KV2_EClass.csv: no %s' % want[1:])
    c.expect(read('KV2_DIR.csv') == b'_Version,_use,_dir,_profile\n', 'KV2_DIR.csv: not empty')


def check_ground_maps(c):
    maps = {}
    for name in sorted(os.listdir(DATA_DIR)):
        if not name.endswith('.DAT'):
            continue
        data = read(name)
        try:
            m = groundmap.GroundMap(data)
        except ValueError as e:
            c.expect(False, '%s: %s' % (name, e))
            continue
        maps[name] = m
        c.expect(m.trailing == 0, '%s: %d bytes after the last row' % (name, m.trailing))
        c.expect(m.cx <= 8192 and m.cy <= 4320, '%s: size' % name)
        c.expect(set(b for row in m.rows for b in set(row)) <= {groundmap.WATER, groundmap.LAND},
                 '%s: classes other than land and water' % name)
    c.expect('GMe136n34_16.DAT' in maps, 'default ground map missing')
    if 'GMe136n34_16.DAT' in maps:
        m = maps['GMe136n34_16.DAT']
        c.expect((m.lng0, m.lat0) == (136.0, 34.0), 'default map centre %g %g' % (m.lng0, m.lat0))
    for name, lng, lat, land, place in PLACES:
        if name not in maps:
            c.expect(False, '%s missing' % name)
            continue
        value = maps[name].class_at(lng, lat)
        c.expect(value is not None, '%s: %s outside the map' % (name, place))
        if value is not None:
            c.expect((value != 0) == land, '%s: %s is %s' % (name, place, 'water' if land else 'land'))
    world = [m for n, m in sorted(maps.items()) if n.endswith('_55.DAT')]
    uncovered = [(lng, lat) for lat in range(-90, 91, 5) for lng in range(-180, 180, 5)
                 if all(m.class_at(lng, lat) is None for m in world)]
    c.expect(len(world) == 6 and not uncovered,
             'world maps leave %s uncovered' % uncovered[:5])
    return maps


def check_marks(c, maps):
    lines = read('GMmarks_cities.csv').decode('ascii').split('\n')
    c.expect(lines[-1] == '' and not lines[0].startswith('MA01'), 'marks: layout')
    for line in lines[1:-1]:
        c.expect(line.startswith('MA01,'), 'marks: %r' % line)
        f = line[5:].split(',')
        kind, lng, lat = int(f[0]), float(f[1]), float(f[2])
        c.expect(kind in (1, 2), 'marks: kind %d' % kind)
        on_map = [m.class_at(lng, lat) for n, m in sorted(maps.items()) if n.endswith('_16.DAT')]
        on_map = [v for v in on_map if v is not None]
        c.expect(on_map and all(v != 0 for v in on_map), 'marks: %s not on land' % line)


def check_stylesheet(c):
    xsltproc = shutil.which('xsltproc')
    if xsltproc is None:
        print('check_data: xsltproc not installed, stylesheet check skipped')
        return
    run = subprocess.run([xsltproc, os.path.join(DATA_DIR, 'zyn_report.xsl'), SAMPLE_REPORT],
                         capture_output=True, text=True)
    c.expect(run.returncode == 0 and not run.stderr, 'zyn_report.xsl: %s' % run.stderr.strip())
    html = run.stdout
    for text in ('<table', 'TK8_A1', 'Meteor total', 'E-class total', '_aircraft', '101.2345'):
        c.expect(text in html, 'zyn_report.xsl: output lacks %r' % text)


def check_rebuild(c, raw):
    if raw is None or builder.missing_raw_files(raw):
        print('check_data: SKIP rebuild comparison: raw data folder %s not found '
              '(give --raw DIR)' % (raw or '../shared/data'))
        return
    with tempfile.TemporaryDirectory() as tmp:
        files = builder.build_all(raw)
        builder.write_all(files, tmp)
        committed = sorted(n for n in os.listdir(DATA_DIR) if not n.startswith('.'))
        c.expect(sorted(files) == committed,
                 'data/ holds %s, tools build %s' % (committed, sorted(files)))
        for name, data in sorted(files.items()):
            path = os.path.join(DATA_DIR, name)
            if os.path.exists(path):
                with open(path, 'rb') as f:
                    c.expect(f.read() == data, '%s differs from what tools/ build' % name)
    print('check_data: rebuilt %d files from %s and compared them' % (len(files), raw))


def main(argv=None):
    parser = argparse.ArgumentParser(description='Checks the committed data files.')
    parser.add_argument('--raw', help='raw data folder (default: ../shared/data)')
    parser.add_argument('--no-rebuild', action='store_true', help='structural checks only')
    args = parser.parse_args(argv)
    c = Checker()
    check_stars(c)
    check_leap_seconds(c)
    check_streams(c, 'J14.jx.csv', ('E', 'M'))
    check_streams(c, 'J14e.jx.csv', ('E',), exact=88)
    check_streams(c, 'J14all.jx.csv', ('E', 'M', 'W'))
    check_tables(c)
    maps = check_ground_maps(c)
    check_marks(c, maps)
    check_stylesheet(c)
    if not args.no_rebuild:
        check_rebuild(c, args.raw or builder.default_raw_dir())
    for text in c.failures:
        print('check_data: FAIL %s' % text)
    if c.failures:
        return 1
    print('check_data: all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
