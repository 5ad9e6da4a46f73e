"""Map marks file: cities to draw on the ground maps.

Each line "MA01,<kind>,<longitude>,<latitude>" is one mark (kind 2: a larger
disc, kind 1: a single pixel); the reader parses from the sixth character with
"%d,%f,%f", so the city name after a fourth comma is only a note for people.
Any other line (the header) takes a slot and draws nothing.
"""

HEADER = 'MARK,kind,lng,lat,name'

# (kind, longitude E, latitude N, name); kind 2 for the largest cities.
CITIES = [
    (2, 139.692, 35.690, 'Tokyo'),
    (2, 135.502, 34.694, 'Osaka'),
    (2, 136.907, 35.181, 'Nagoya'),
    (1, 135.768, 35.012, 'Kyoto'),
    (1, 135.183, 34.690, 'Kobe'),
    (1, 139.638, 35.444, 'Yokohama'),
    (1, 141.354, 43.062, 'Sapporo'),
    (1, 140.870, 38.268, 'Sendai'),
    (1, 130.402, 33.590, 'Fukuoka'),
    (1, 132.455, 34.385, 'Hiroshima'),
    (1, 133.919, 34.655, 'Okayama'),
    (1, 136.656, 36.561, 'Kanazawa'),
    (1, 139.024, 37.916, 'Niigata'),
    (1, 138.181, 36.651, 'Nagano'),
    (1, 138.383, 34.976, 'Shizuoka'),
    (1, 133.531, 33.559, 'Kochi'),
    (1, 130.558, 31.597, 'Kagoshima'),
    (1, 127.700, 26.220, 'Naha'),
    (1, 140.740, 40.822, 'Aomori'),
    (1, 126.978, 37.567, 'Seoul'),
    (1, 129.076, 35.180, 'Busan'),
    (2, -0.128, 51.507, 'London'),
    (2, 2.352, 48.857, 'Paris'),
    (2, 13.405, 52.520, 'Berlin'),
    (2, -3.704, 40.417, 'Madrid'),
    (2, 12.496, 41.903, 'Rome'),
    (1, 4.900, 52.379, 'Amsterdam'),
    (1, 4.352, 50.847, 'Brussels'),
    (1, 16.373, 48.208, 'Vienna'),
    (1, 14.421, 50.088, 'Prague'),
    (1, 21.012, 52.230, 'Warsaw'),
    (1, 19.040, 47.498, 'Budapest'),
    (1, 8.541, 47.377, 'Zurich'),
    (1, 11.582, 48.135, 'Munich'),
    (1, 9.190, 45.464, 'Milan'),
    (1, 2.173, 41.385, 'Barcelona'),
    (1, -9.139, 38.722, 'Lisbon'),
    (1, -6.260, 53.350, 'Dublin'),
    (1, -3.188, 55.953, 'Edinburgh'),
    (1, 12.568, 55.676, 'Copenhagen'),
    (1, 18.069, 59.329, 'Stockholm'),
    (1, 10.760, 59.930, 'Oslo'),
    (1, 24.938, 60.170, 'Helsinki'),
    (1, 23.727, 37.984, 'Athens'),
    (1, 26.103, 44.427, 'Bucharest'),
    (1, 20.457, 44.787, 'Belgrade'),
    (1, 15.982, 45.815, 'Zagreb'),
    (1, 5.400, 43.310, 'Marseille'),
    (1, -1.554, 47.218, 'Nantes'),
]


def build(raw_dir):
    del raw_dir  # city positions are listed above
    lines = [HEADER]
    for kind, lng, lat, name in CITIES:
        lines.append('MA01,%d,%.3f,%.3f,%s' % (kind, lng, lat, name))
    return {'GMmarks_cities.csv': ('\n'.join(lines) + '\n').encode('ascii')}
