"""Stream (meteor shower) catalogues "J14.jx.csv", "J14e.jx.csv", "J14all.jx.csv".

  J14.jx.csv     the 88 established showers (mark E) and the further showers
                 the IAU MDC lists as established (status 1, mark M) whose GMN
                 radiants give a period, radiant, drift and velocity;
  J14e.jx.csv    the 88 established showers alone;
  J14all.jx.csv  all of the above and every working-list shower the GMN
                 radiants support (mark W).  Every stream active at a date
                 widens the net for sporadic meteors, so this one suits
                 studies of minor showers rather than the daily count.

Sources (raw data, showers/):
  established_showers.csv      the 88 established showers: activity begin,
                               maximum and end (solar longitude, J2000), radiant
                               at maximum, its drift and Vg with its change,
                               rates per degree of solar longitude;
  iau_mdc_streamfulldata.psv   the IAU Meteor Data Center solutions: orbital
                               elements, member counts, parent bodies, names;
  gmn_shower_table_20230518.txt  GMN radiants, Vg and measured dispersion every
                               0.2 degree of solar longitude.

Every rate is converted to "per day": one day is 360 / 365.25 degrees of solar
longitude, so a rate per degree of solar longitude is multiplied by
0.9856262833675564.  tools/README.md gives the derivation of every column.

The file is read in catalogue mode: a header line, then per stream the saved
columns of the stream table in their order, no version field, texts as they
stand (no text may hold a comma).
"""

import math
import statistics

from . import celltable

DAY_SOL = 360.0 / 365.25  # degrees of solar longitude per day
OBLIQUITY_J2000 = 23.4392911  # degrees
SINGLE_STATION_SCATTER = 0.5  # deg, great-circle error of one camera's trail
VELOCITY_FRACTION = 40.0  # sdv = vg / 40: the default Nv of 20 allows +-50 %
DEFAULT_HALF_PERIOD = 5.0  # deg of solar longitude around the maximum
MAX_PERIOD = 100.0  # the activity test admits at most 120 deg after the begin
MIN_GMN_SAMPLES = 10  # two degrees of solar longitude of GMN radiants
AGREEMENT = 3.0  # deg: largest distance of a GMN radiant from a stream's model
MIN_HALF_PERIOD = 1.0  # deg of solar longitude kept on each side of a maximum

FILE_COLUMNS = [
    'mk', 'code', 'index', 'solp', 'sol1', 'sol2', 'rap', 'decp', 'vg', 'dra', 'ddec', 'dvg',
    'a', 'q', 'e', 'peri', 'node', 'incl', 'sdr', 'sdv', 'sdd', 'sig', 'ip', 'ns',
    'data source', 'activity', 'spectrum', 'explosion', 'parent', 'iauno', 'name',
    'relation', 'remark']


def wrap360(x):
    return x % 360.0


def wrap180(x):
    x = (x + 180.0) % 360.0 - 180.0
    return x


def _num(text):
    """A number of the raw tables; "(x)" (an uncertain value) counts as x,
    an empty field or "Inf." as absent."""
    text = text.strip()
    if text.startswith('(') and text.endswith(')'):
        text = text[1:-1].strip()
    if not text or text == 'Inf.':
        return None
    return float(text)


# ---------------------------------------------------------------- raw readers

def read_established(text):
    showers = []
    for line in text.splitlines():
        if not line.strip() or line.startswith('#'):
            continue
        f = [x.strip() for x in line.split('|')]
        showers.append({
            'iau': int(f[0]), 'code': f[1], 'name': f[2],
            'sol1': _num(f[3]), 'solp': _num(f[4]), 'sol2': _num(f[5]),
            'ra': _num(f[6]), 'dra': _num(f[7]), 'dec': _num(f[8]), 'ddec': _num(f[9]),
            'vg': _num(f[10]), 'dvg': _num(f[11]), 'ref': f[12]})
    return showers


def read_mdc(text):
    """IAU number -> list of solutions (dicts)."""
    out = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        f = [x.strip() for x in line.split('|')]
        if len(f) != 23:
            raise ValueError('MDC line with %d fields: %r' % (len(f), line[:60]))
        sol = {'lp': int(f[0]), 'iau': int(f[1]), 'ad': int(f[2]), 'code': f[3],
               'name': f[4], 'activity': f[5], 'status': int(f[6]), 'lasun': _num(f[7]),
               'a': _num(f[13]), 'q': _num(f[14]), 'e': _num(f[15]), 'peri': _num(f[16]),
               'node': _num(f[17]), 'incl': _num(f[18]), 'n': _num(f[19]), 'parent': f[22]}
        out.setdefault(sol['iau'], []).append(sol)
    return out


def read_gmn(text):
    """(IAU number, code) -> samples (sol, ra, dec, vg, disp), in file order."""
    out = {}
    for line in text.splitlines():
        if not line.strip() or line.startswith('#'):
            continue
        f = line.split()
        sol, lon, lat, vg, disp = (float(x) for x in f[:5])
        ra, dec = ecliptic_to_equatorial(wrap360(lon + sol), lat)
        out.setdefault((int(f[5]), f[6]), []).append((sol % 360.0, ra, dec, vg, disp))
    return out


def ecliptic_to_equatorial(lon, lat):
    e = math.radians(OBLIQUITY_J2000)
    l, b = math.radians(lon), math.radians(lat)
    x = math.cos(b) * math.cos(l)
    y = math.cos(b) * math.sin(l) * math.cos(e) - math.sin(b) * math.sin(e)
    z = math.cos(b) * math.sin(l) * math.sin(e) + math.sin(b) * math.cos(e)
    ra = math.degrees(math.atan2(y, x)) % 360.0
    dec = math.degrees(math.asin(max(-1.0, min(1.0, z))))
    return ra, dec


# ------------------------------------------------------------ GMN derivations

def gmn_period(samples):
    """(begin, end, span) of the sampled solar longitudes, across 360 if needed.

    The period is the circle minus its largest gap between samples."""
    sols = sorted(set(round(s[0], 3) for s in samples))
    if len(sols) == 1:
        return sols[0], sols[0], 0.0
    gaps = [(wrap360(sols[(i + 1) % len(sols)] - sols[i]), i) for i in range(len(sols))]
    gap, i = max(gaps)
    begin = sols[(i + 1) % len(sols)]
    end = sols[i]
    return begin, end, 360.0 - gap


def gmn_fit(samples, begin):
    """Least-squares lines of RA, Dec and Vg against solar longitude.

    Returns a function t -> (ra, dec, vg) with t in degrees of solar longitude,
    and the slopes per degree of solar longitude."""
    ts = [wrap360(s[0] - begin) for s in samples]
    ref = samples[0][1]
    ras = [ref + wrap180(s[1] - ref) for s in samples]
    decs = [s[2] for s in samples]
    vgs = [s[3] for s in samples]
    tm = statistics.fmean(ts)
    stt = sum((t - tm) ** 2 for t in ts)

    def line(ys):
        ym = statistics.fmean(ys)
        if stt == 0:
            return ym, 0.0
        return ym, sum((t - tm) * (y - ym) for t, y in zip(ts, ys)) / stt

    (ram, rab), (dem, deb), (vgm, vgb) = line(ras), line(decs), line(vgs)

    def at(sol):
        t = wrap360(sol - begin)
        return wrap360(ram + rab * (t - tm)), dem + deb * (t - tm), vgm + vgb * (t - tm)

    return at, (rab, deb, vgb)


def separation(ra1, dec1, ra2, dec2):
    """Angular distance in degrees between two points."""
    d = math.radians
    c = (math.sin(d(dec1)) * math.sin(d(dec2))
         + math.cos(d(dec1)) * math.cos(d(dec2)) * math.cos(d(ra1 - ra2)))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def model_radiant(s, sol):
    """The stream's radiant at a solar longitude by its daily drift."""
    days = wrap180(sol - s['solp']) / DAY_SOL
    return wrap360(s['ra'] + s['dra_day'] * days), s['dec'] + s['ddec_day'] * days


def agreeing_period(s, samples, begin, end, tolerance):
    """The part of the GMN period around the maximum over which the stream's
    radiant model stays within tolerance degrees of the GMN radiants."""
    inside = sorted((wrap180(x[0] - s['solp']), x) for x in samples
                    if in_period(x[0], begin, end))
    lo = hi = 0.0
    for side in (1, -1):
        for t, x in sorted((p for p in inside if p[0] * side >= 0), key=lambda p: abs(p[0])):
            if separation(x[1], x[2], *model_radiant(s, x[0])) > tolerance:
                break
            if side > 0:
                hi = t
            else:
                lo = t
    return wrap360(s['solp'] + lo), wrap360(s['solp'] + hi)


def fit_residual(samples, at):
    """Largest distance of a GMN radiant from the fitted lines, degrees."""
    worst = 0.0
    for x in samples:
        ra, dec, _ = at(x[0])
        worst = max(worst, separation(x[1], x[2], ra, dec))
    return worst


def median_disp(samples, sol1=None, sol2=None):
    inside = samples
    if sol1 is not None and sol2 is not None:
        span = wrap360(sol2 - sol1)
        inside = [s for s in samples if wrap360(s[0] - sol1) <= span] or samples
    return statistics.median(s[4] for s in inside)


def in_period(sol, begin, end):
    return wrap360(sol - begin) <= wrap360(end - begin)


# ------------------------------------------------------------- MDC derivations

def orbit_solution(solutions):
    """The MDC solution whose orbital elements are used: the most complete
    set of elements, then the most members, then status 1, then the lowest
    additional number; solutions flagged -2 only when nothing else has one."""
    def score(s):
        keys = ('q', 'e', 'peri', 'node', 'incl')
        complete = sum(1 for k in keys if s[k] is not None)
        return (s['status'] != -2, complete, s['n'] or 0, s['status'] == 1, -s['ad'])
    usable = [s for s in solutions if any(s[k] is not None for k in ('q', 'e', 'peri', 'node', 'incl'))]
    if not usable:
        return None
    return max(usable, key=score)


def parent_body(solutions, chosen):
    if chosen is not None and chosen['parent']:
        return chosen['parent']
    for s in sorted(solutions, key=lambda s: (s['status'] != 1, s['ad'])):
        if s['parent']:
            return s['parent']
    return ''


def semi_major_axis(sol):
    if sol['a'] is not None:
        return sol['a']
    if sol['q'] is not None and sol['e'] is not None and sol['e'] < 1.0:
        return sol['q'] / (1.0 - sol['e'])
    return -1.0


# ------------------------------------------------------------------ assembly

def scatters(disp, vg):
    """Radiant and velocity scatter for the matching (see tools/README.md)."""
    sdr = math.sqrt((disp / 2.0) ** 2 + SINGLE_STATION_SCATTER ** 2)
    sdv = vg / VELOCITY_FRACTION
    return sdr, sdv


def _f(value, decimals):
    if value is None:
        value = -1.0
    text = '%.*f' % (decimals, value)
    if text.startswith('-') and float(text) == 0.0:
        text = text[1:]
    return text


def make_row(s):
    return [
        s['mk'], s['code'], s['index'],
        _f(s['solp'], 2), _f(s['sol1'], 2), _f(s['sol2'], 2),
        _f(s['ra'], 2), _f(s['dec'], 2), _f(s['vg'], 2),
        _f(s['dra_day'], 4), _f(s['ddec_day'], 4), _f(s['dvg_day'], 4),
        _f(s['a'], 3), _f(s['q'], 4), _f(s['e'], 4),
        _f(s['peri'], 2), _f(s['node'], 2), _f(s['incl'], 2),
        _f(s['sdr'], 2), _f(s['sdv'], 2), _f(s['sdd'], 2), '-1', '-1',
        '%d' % s['ns'],
        celltable.clean_text(s['source']), celltable.clean_text(s['activity']), '', '',
        celltable.clean_text(s['parent']), '%d' % s['iau'],
        celltable.clean_text(s['name']), '', celltable.clean_text(s['remark'])]


def complete(s, mdc, gmn_samples, all_disp_median):
    """Fills orbital elements, scatter and descriptive columns of a stream."""
    solutions = mdc.get(s['iau'], [])
    orbit = orbit_solution(solutions)
    for k in ('q', 'e', 'peri', 'node', 'incl'):
        s[k] = orbit[k] if orbit else None
    s['a'] = semi_major_axis(orbit) if orbit else None
    s['ns'] = int(orbit['n']) if orbit and orbit['n'] is not None else -1
    s['index'] = ('%d/%d' % (orbit['iau'], orbit['ad'])) if orbit else '%d' % s['iau']
    s['activity'] = (orbit or (solutions[0] if solutions else {})).get('activity', '')
    s['parent'] = parent_body(solutions, orbit)
    if gmn_samples:
        disp = median_disp(gmn_samples, s['sol1'], s['sol2'])
        s['sdd'] = disp
    else:
        disp = all_disp_median
        s['sdd'] = None
        s['remarks'].append('dispersion assumed')
    s['sdr'], s['sdv'] = scatters(disp, s['vg'])
    s['remark'] = '; '.join(s['remarks'])


def established_stream(e, gmn_samples):
    s = {'mk': 'E', 'code': e['code'], 'iau': e['iau'], 'name': e['name'],
         'solp': e['solp'], 'sol1': e['sol1'], 'sol2': e['sol2'],
         'ra': e['ra'], 'dec': e['dec'], 'vg': e['vg'], 'source': e['ref'], 'remarks': []}
    dra, ddec, dvg = e['dra'] or 0.0, e['ddec'] or 0.0, e['dvg'] or 0.0
    fit = None
    if gmn_samples and len(gmn_samples) >= MIN_GMN_SAMPLES:
        begin, end, span = gmn_period(gmn_samples)
        if span <= MAX_PERIOD and in_period(s['solp'], begin, end):
            fit = (begin, end)
    if dra == 0.0 and ddec == 0.0 and fit:
        at, slopes = gmn_fit(gmn_samples, fit[0])
        dra, ddec = slopes[0], slopes[1]
        s['remarks'].append('drift from GMN radiants')
    s['dra_day'] = dra * DAY_SOL
    s['ddec_day'] = ddec * DAY_SOL
    s['dvg_day'] = dvg * DAY_SOL
    if s['sol1'] is None or s['sol2'] is None:
        if fit:
            s['sol1'], s['sol2'] = agreeing_period(s, gmn_samples, fit[0], fit[1],
                                                   AGREEMENT)
            if wrap360(s['sol2'] - s['sol1']) < 2.0 * MIN_HALF_PERIOD:
                s['sol1'] = wrap360(min(wrap180(s['sol1'] - s['solp']), -MIN_HALF_PERIOD)
                                    + s['solp'])
                s['sol2'] = wrap360(max(wrap180(s['sol2'] - s['solp']), MIN_HALF_PERIOD)
                                    + s['solp'])
            s['remarks'].append('period from GMN radiants')
        else:
            s['sol1'] = wrap360(s['solp'] - DEFAULT_HALF_PERIOD)
            s['sol2'] = wrap360(s['solp'] + DEFAULT_HALF_PERIOD)
            s['remarks'].append('period assumed +-%g deg' % DEFAULT_HALF_PERIOD)
    return s


def further_stream(iau, code, samples, solutions):
    """A stream built from GMN radiants alone, or None when they do not
    support an activity period, radiant, drift and velocity."""
    if iau >= 9000 or len(samples) < MIN_GMN_SAMPLES or not solutions:
        return None
    if not (len(code) == 3 and code.isalpha() and code.isupper()):
        return None
    begin, end, span = gmn_period(samples)
    if span > MAX_PERIOD or span < 2.0:
        return None
    maxima = [x['lasun'] for x in solutions
              if x['status'] != -2 and x['lasun'] is not None and in_period(x['lasun'], begin, end)]
    remarks = ['radiant; drift and Vg fitted to GMN radiants']
    if maxima:
        ref = maxima[0]
        solp = wrap360(ref + statistics.median(wrap180(m - ref) for m in maxima))
        remarks.append('maximum from IAU MDC')
    else:
        solp = wrap360(begin + span / 2.0)
        remarks.append('maximum at mid-period')
    at, slopes = gmn_fit(samples, begin)
    if fit_residual(samples, at) > AGREEMENT:
        return None
    ra, dec, vg = at(solp)
    names = [x['name'] for x in sorted(solutions, key=lambda x: (x['status'] != 1, x['ad']))]
    mark = 'M' if any(x['status'] == 1 for x in solutions) else 'W'
    return {'mk': mark, 'code': code, 'iau': iau, 'name': names[0],
            'solp': solp, 'sol1': begin, 'sol2': end, 'ra': ra, 'dec': dec, 'vg': vg,
            'dra_day': slopes[0] * DAY_SOL, 'ddec_day': slopes[1] * DAY_SOL,
            'dvg_day': slopes[2] * DAY_SOL, 'source': 'GMN shower table 2023-05-18',
            'remarks': remarks}


def build_streams(raw_dir):
    base = raw_dir + '/showers/'
    with open(base + 'established_showers.csv', encoding='utf-8') as f:
        established = read_established(f.read())
    with open(base + 'iau_mdc_streamfulldata.psv', encoding='utf-8') as f:
        mdc = read_mdc(f.read())
    with open(base + 'gmn_shower_table_20230518.txt', encoding='utf-8') as f:
        gmn = read_gmn(f.read())
    gmn_by_iau = {}
    for (iau, code), samples in gmn.items():
        gmn_by_iau[iau] = samples
    all_disp = statistics.median(median_disp(v) for v in gmn.values())

    streams = []
    for e in established:
        s = established_stream(e, gmn_by_iau.get(e['iau']))
        complete(s, mdc, gmn_by_iau.get(e['iau']), all_disp)
        streams.append(s)
    codes = {s['code'] for s in streams}
    iaus = {s['iau'] for s in streams}
    further = []
    for (iau, code), samples in sorted(gmn.items()):
        if iau in iaus or code in codes:
            continue
        s = further_stream(iau, code, samples, mdc.get(iau, []))
        if s is None:
            continue
        complete(s, mdc, samples, all_disp)
        codes.add(code)
        further.append(s)
    return streams, further


def validate(streams):
    seen = set()
    for s in streams:
        if s['code'] in seen or s['code'].startswith('_') or s['code'] == 'spo':
            raise ValueError('stream code %r repeated or reserved' % s['code'])
        seen.add(s['code'])
        for k in ('solp', 'sol1', 'sol2', 'ra'):
            if not 0.0 <= s[k] < 360.0:
                raise ValueError('%s: %s = %r' % (s['code'], k, s[k]))
        if not -90.0 <= s['dec'] <= 90.0 or not 5.0 < s['vg'] < 80.0:
            raise ValueError('%s: radiant or velocity out of range' % s['code'])
        if not (in_period(s['solp'], s['sol1'], s['sol2'])
                and wrap360(s['sol2'] - s['sol1']) <= MAX_PERIOD):
            raise ValueError('%s: maximum outside its period' % s['code'])


def build(raw_dir):
    established, further = build_streams(raw_dir)
    validate(established + further)
    iau_established = [s for s in further if s['mk'] == 'M']
    header = ','.join(FILE_COLUMNS)

    def catalogue(rows):
        return celltable.catalogue_file(header, [make_row(s) for s in rows]).encode('utf-8')

    return {'J14.jx.csv': catalogue(established + iau_established),
            'J14e.jx.csv': catalogue(established),
            'J14all.jx.csv': catalogue(established + further)}
