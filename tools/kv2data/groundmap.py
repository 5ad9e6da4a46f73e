"""Ground map files (.DAT): gnomonic land/water maps, run-length coded.

File layout (what the program's ground map reader accepts):
  - a 79-character text header "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d"
    (width CX, height CY, centre longitude x 10000, centre latitude x 10000,
    half-width f x 10000 in degrees of arc, then three integers the reader
    skips), followed by one NUL byte;
  - CY rows, top (north) row first, each run-length coded: a byte b holds the
    class value in its high nibble; when bit 3 is set the run length minus one
    is ((b & 7) << 8) | next byte, otherwise it is b & 7.  Runs cover exactly
    CX pixels; a coded row may not exceed 7200 bytes.

The map is a gnomonic projection centred on (lng0, lat0): a ground point at
angular distance g and azimuth a from the centre lies s * tan(g) pixels from
the map centre in direction a (north up), with s = (CX // 2) / tan(f).
"""

import math

MAX_CX = 8192
MAX_CY = 4320
MAX_ROW_BYTES = 7200
MAX_RUN = 2048
HEADER_LEN = 79

WATER = 0
LAND = 12  # drawn as grey 180 by the map view, lighter than the sea (120)

# Levels of the land grids: 0 ocean, 1 land, 2 lake, 3 island in a lake, 4 pond.
LEVEL_TO_CLASS = {0: WATER, 1: LAND, 2: WATER, 3: LAND, 4: WATER}


class LandGrid:
    """A pixel-registered land/water level grid read from a binary PGM."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            data = f.read()
        fields = []
        pos = 0
        comment = ''
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b'#':
                end = data.index(b'\n', pos)
                comment += data[pos + 1:end].decode('ascii')
                pos = end + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end].decode('ascii'))
            pos = end
        if fields[0] != 'P5' or fields[3] != '255':
            raise ValueError('%s: not an 8-bit binary PGM' % path)
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + self.width * self.height]
        if len(self.pixels) != self.width * self.height:
            raise ValueError('%s: truncated pixel data' % path)
        self.lon_min, self.lon_max, self.lat_min, self.lat_max = _parse_range(comment, path)
        self.cells_per_deg_x = self.width / (self.lon_max - self.lon_min)
        self.cells_per_deg_y = self.height / (self.lat_max - self.lat_min)
        self.wraps = (self.lon_max - self.lon_min) >= 360.0


def _parse_range(comment, path):
    words = comment.replace(';', ' ').split()
    try:
        lon = words[words.index('lon') + 1]
        lat = words[words.index('lat') + 1]
        lon0, lon1 = (float(v) for v in lon.split('..'))
        lat0, lat1 = (float(v) for v in lat.split('..'))
    except (ValueError, IndexError):
        raise ValueError('%s: comment gives no "lon a..b lat c..d" range' % path)
    return lon0, lon1, lat0, lat1


class MapSpec:
    """One ground map to build: size, centre and half-width in degrees."""

    def __init__(self, name, cx, cy, lng0, lat0, f, grids):
        if cx > MAX_CX or cy > MAX_CY or cx % 2 or cy % 2:
            raise ValueError('%s: size %dx%d not allowed' % (name, cx, cy))
        self.name = name
        self.cx = cx
        self.cy = cy
        self.lng0 = lng0
        self.lat0 = lat0
        self.f = f
        self.grids = grids  # names of land grids, finest first

    @property
    def scale(self):
        return (self.cx // 2) / math.tan(math.radians(self.f))


def header(spec, extra=(0, 0, 0)):
    text = 'Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d' % (
        spec.cx, spec.cy, round(spec.lng0 * 10000), round(spec.lat0 * 10000),
        round(spec.f * 10000), extra[0], extra[1], extra[2])
    if len(text) != HEADER_LEN:
        raise ValueError('%s: header is %d characters' % (spec.name, len(text)))
    return text.encode('ascii') + b'\0'


def encode_row(classes):
    """Run-length codes one row of class values (0..15)."""
    out = bytearray()
    n = len(classes)
    i = 0
    while i < n:
        v = classes[i]
        j = i + 1
        while j < n and classes[j] == v and j - i < MAX_RUN:
            j += 1
        run = j - i
        if run <= 8:
            out.append((v << 4) | (run - 1))
        else:
            m = run - 1
            out.append((v << 4) | 8 | (m >> 8))
            out.append(m & 0xFF)
        i = j
    return bytes(out)


def decode_rows(data, cx, cy, offset):
    """Decodes CY rows from data[offset:]; raises ValueError on a bad row."""
    rows = []
    pos = offset
    for r in range(cy):
        row = bytearray()
        start = pos
        while len(row) < cx:
            if pos >= len(data):
                raise ValueError('row %d: file ends inside the row' % r)
            b = data[pos]
            pos += 1
            if b & 8:
                if pos >= len(data):
                    raise ValueError('row %d: file ends inside a run' % r)
                run = (((b & 7) << 8) | data[pos]) + 1
                pos += 1
            else:
                run = (b & 7) + 1
            if len(row) + run > cx:
                raise ValueError('row %d: run overshoots the width' % r)
            row.extend(bytes([b >> 4]) * run)
        if pos - start > MAX_ROW_BYTES:
            raise ValueError('row %d: %d coded bytes' % (r, pos - start))
        rows.append(bytes(row))
    return rows, pos


class GroundMap:
    """A ground map read back from its file (for checks and tools)."""

    def __init__(self, data):
        nul = data.find(b'\0', 0, 8192)
        if nul != HEADER_LEN:
            raise ValueError('header is not %d characters' % HEADER_LEN)
        text = data[:nul].decode('ascii')
        if not text.startswith('Pellorin'):
            raise ValueError('header does not start with Pellorin')
        values = [int(v) for v in text[8:].split(',')]
        self.cx, self.cy = values[0], values[1]
        self.lng0 = values[2] / 10000.0
        self.lat0 = values[3] / 10000.0
        self.f = values[4] / 10000.0
        if self.cx > MAX_CX or self.cy > MAX_CY:
            raise ValueError('size %dx%d too big' % (self.cx, self.cy))
        self.scale = (self.cx // 2) / math.tan(math.radians(self.f))
        self.rows, end = decode_rows(data, self.cx, self.cy, nul + 1)
        self.trailing = len(data) - end

    @classmethod
    def load(cls, path):
        with open(path, 'rb') as f:
            return cls(f.read())

    def project(self, lng, lat):
        """Map pixel (x, y) of a ground point, or None when outside."""
        d = math.pi / 180.0
        p0, l0 = self.lat0 * d, self.lng0 * d
        p, l = lat * d, lng * d
        cosc = math.sin(p0) * math.sin(p) + math.cos(p0) * math.cos(p) * math.cos(l - l0)
        if cosc <= 0:
            return None
        sinc = math.sqrt(max(0.0, 1.0 - cosc * cosc))
        rho = self.scale * sinc / cosc
        if rho <= 0.1:
            return self.cx // 2, self.cy // 2
        x = self.cx / 2 + rho * math.cos(p) * math.sin(l - l0) / sinc
        y = self.cy / 2 - rho * (math.sin(p) - math.sin(p0) * cosc) / (math.cos(p0) * sinc)
        if 0 <= x < self.cx and 0 <= y < self.cy:
            return x, y
        return None

    def class_at(self, lng, lat):
        xy = self.project(lng, lat)
        if xy is None:
            return None
        return self.rows[int(xy[1])][int(xy[0])]


def _frame(lng0, lat0):
    """Unit vectors (centre, east, north) of the tangent plane at a point."""
    l0, p0 = math.radians(lng0), math.radians(lat0)
    c = (math.cos(p0) * math.cos(l0), math.cos(p0) * math.sin(l0), math.sin(p0))
    e = (-math.sin(l0), math.cos(l0), 0.0)
    n = (-math.sin(p0) * math.cos(l0), -math.sin(p0) * math.sin(l0), math.cos(p0))
    return c, e, n


def _sampler(grids):
    """A function (lon, lat) -> level over grids tried finest first."""
    plain = []
    for g in grids:
        plain.append((g.lon_min, g.lon_max, g.lat_min, g.lat_max, g.cells_per_deg_x,
                      g.cells_per_deg_y, g.width, g.height, g.pixels, g.wraps))

    def level(lon, lat):
        for lo0, lo1, la0, la1, kx, ky, w, h, px, wraps in plain:
            if la0 <= lat <= la1 and (wraps or lo0 <= lon < lo1):
                if wraps:
                    lon = (lon - lo0) % 360.0 + lo0
                i = int((lon - lo0) * kx)
                j = int((la1 - lat) * ky)
                if i >= w:
                    i = w - 1
                if j >= h:
                    j = h - 1
                return px[j * w + i]
        return 0

    return level


def rasterise(spec, grids):
    """Yields the class values of every row, sampling each pixel's centre."""
    c, e, n = _frame(spec.lng0, spec.lat0)
    s = spec.scale
    half_x = spec.cx / 2.0
    half_y = spec.cy / 2.0
    deg = 180.0 / math.pi
    atan2 = math.atan2
    sqrt = math.sqrt
    dxs = [(i + 0.5 - half_x) / s for i in range(spec.cx)]
    lut = bytes(LEVEL_TO_CLASS.get(v, LAND) for v in range(256))
    level = _sampler(grids)
    ex, ey, ez = e
    for j in range(spec.cy):
        dy = (half_y - (j + 0.5)) / s
        ax = c[0] + dy * n[0]
        ay = c[1] + dy * n[1]
        az = c[2] + dy * n[2]
        row = bytearray(spec.cx)
        i = 0
        for dx in dxs:
            px = ax + dx * ex
            py = ay + dx * ey
            pz = az + dx * ez
            row[i] = lut[level(atan2(py, px) * deg, atan2(pz, sqrt(px * px + py * py)) * deg)]
            i += 1
        yield bytes(row)


def build(spec, grids):
    """The bytes of one ground map file."""
    resolution = round(3600.0 / grids[0].cells_per_deg_x)
    out = bytearray(header(spec, (LAND, resolution, 0)))
    for row in rasterise(spec, grids):
        code = encode_row(row)
        if len(code) > MAX_ROW_BYTES:
            raise ValueError('%s: a row codes to %d bytes' % (spec.name, len(code)))
        out += code
    return bytes(out)


# The maps shipped: the default around central Japan, one for Europe, and six
# coarse maps that together cover the globe (the faces of a cube standing on a
# corner, centred at latitude +-35.26; a gnomonic map cannot show more than a
# hemisphere).  Half-width 16 deg keeps 1 map pixel near 1.8 km, the size of the
# 1-minute land cells; the world faces need 55 deg to reach the cube corners.
FACE_LAT = 35.26

MAPS = [
    MapSpec('GMe136n34_16.DAT', 2048, 1600, 136.0, 34.0, 16.0, ['japan_1min', 'world_6min']),
    MapSpec('GMe010n49_16.DAT', 2048, 1920, 10.0, 49.0, 16.0, ['europe_1min', 'world_6min']),
    MapSpec('GMe000n35_55.DAT', 1024, 1024, 0.0, FACE_LAT, 55.0, ['world_6min']),
    MapSpec('GMe120n35_55.DAT', 1024, 1024, 120.0, FACE_LAT, 55.0, ['world_6min']),
    MapSpec('GMw120n35_55.DAT', 1024, 1024, -120.0, FACE_LAT, 55.0, ['world_6min']),
    MapSpec('GMe060s35_55.DAT', 1024, 1024, 60.0, -FACE_LAT, 55.0, ['world_6min']),
    MapSpec('GMe180s35_55.DAT', 1024, 1024, 180.0, -FACE_LAT, 55.0, ['world_6min']),
    MapSpec('GMw060s35_55.DAT', 1024, 1024, -60.0, -FACE_LAT, 55.0, ['world_6min']),
]


def build_all(raw_dir, names=None, log=None):
    grids = {}
    out = {}
    for spec in MAPS:
        if names is not None and spec.name not in names:
            continue
        for g in spec.grids:
            if g not in grids:
                grids[g] = LandGrid('%s/land/%s.pgm' % (raw_dir, g))
        if log:
            log('ground map %s (%dx%d)' % (spec.name, spec.cx, spec.cy))
        out[spec.name] = build(spec, [grids[g] for g in spec.grids])
    return out
