"""Star catalogue "Smap2000S.csv" from the V/B-V list of stars to about V = 9.

The program skips the first line and reads every further line with
"%f,%f,%f,%f": right ascension and declination (degrees, J2000.0), visual
magnitude and B-V colour index.  Stars keep the order of the source list.
"""

HEADER = 'RA(deg),Dec(deg),V,B-V'
MAX_STARS = 300000


def parse(text):
    """(ra, dec, v, bv) per star of STARS9TH_VBVRI.txt (header line skipped)."""
    stars = []
    lines = text.splitlines()
    for n, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        f = line.split()
        if len(f) < 4:
            raise ValueError('stars line %d: %r' % (n, line))
        ra, dec, v, bv = (float(x) for x in f[:4])
        if not (0.0 <= ra < 360.0 and -90.0 <= dec <= 90.0 and -2.0 < v < 12.0):
            raise ValueError('stars line %d out of range: %r' % (n, line))
        stars.append((ra, dec, v, bv))
    if len(stars) > MAX_STARS:
        raise ValueError('%d stars, the program holds %d' % (len(stars), MAX_STARS))
    return stars


def build(raw_dir):
    with open(raw_dir + '/stars/STARS9TH_VBVRI.txt', encoding='ascii') as f:
        stars = parse(f.read())
    lines = [HEADER]
    for ra, dec, v, bv in stars:
        lines.append('%.5f,%.5f,%.2f,%.2f' % (ra, dec, v, bv))
    return {'Smap2000S.csv': ('\n'.join(lines) + '\n').encode('ascii')}
