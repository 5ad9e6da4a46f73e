"""Unit tests of the data builders (python3 -m unittest discover tools/tests)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from kv2data import celltable, groundmap, leapseconds, streams  # noqa: E402


class RunLengthTest(unittest.TestCase):
    def test_rows_round_trip(self):
        cases = [
            [0] * 1,
            [0] * 8,                       # longest one-byte run
            [0] * 9,                       # shortest two-byte run
            [12] * 2048,                   # longest run
            [12] * 2049,                   # split into two runs
            [0] * 3000 + [12] * 5000 + [0] * 192,
            [v % 16 for v in range(100)],  # every pixel its own run
        ]
        for row in cases:
            code = groundmap.encode_row(bytes(row))
            rows, end = groundmap.decode_rows(code, len(row), 1, 0)
            self.assertEqual(rows[0], bytes(row))
            self.assertEqual(end, len(code))

    def test_run_lengths_use_both_forms(self):
        self.assertEqual(groundmap.encode_row(bytes([2] * 8)), bytes([0x27]))
        self.assertEqual(groundmap.encode_row(bytes([2] * 1809)), bytes([0x2F, 0x10]))
        self.assertEqual(groundmap.encode_row(bytes([1] * 9)), bytes([0x18, 0x08]))

    def test_bad_rows_are_refused(self):
        with self.assertRaisesRegex(ValueError, 'overshoots'):
            groundmap.decode_rows(bytes([0x27]), 7, 1, 0)
        with self.assertRaisesRegex(ValueError, 'ends inside a run'):
            groundmap.decode_rows(bytes([0x28]), 100, 1, 0)
        with self.assertRaisesRegex(ValueError, 'coded bytes'):
            groundmap.decode_rows(bytes([0x10, 0x20] * 3601), 7202, 1, 0)


class HeaderTest(unittest.TestCase):
    def test_header_is_79_characters_and_nul(self):
        for lng, lat in ((136.0, 34.0), (-179.9999, -89.0), (180.0, 35.26)):
            spec = groundmap.MapSpec('x', 8192, 4320, lng, lat, 55.0, [])
            h = groundmap.header(spec, (12, 60, 0))
            self.assertEqual(len(h), 80)
            self.assertEqual(h[-1], 0)
            self.assertTrue(h.startswith(b'Pellorin    8192,    4320,'))

    def test_size_limits(self):
        with self.assertRaises(ValueError):
            groundmap.MapSpec('x', 8194, 100, 0, 0, 10, [])
        with self.assertRaises(ValueError):
            groundmap.MapSpec('x', 100, 4322, 0, 0, 10, [])

    def test_short_header_is_refused(self):
        spec = groundmap.MapSpec('x', 8, 2, 136.0, 34.0, 16.0, [])
        good = groundmap.header(spec) + bytes([0x07, 0x07])
        self.assertEqual(groundmap.GroundMap(good).rows, [bytes(8)] * 2)
        with self.assertRaisesRegex(ValueError, 'header'):
            groundmap.GroundMap(good[:10] + good[11:])


class ProjectionTest(unittest.TestCase):
    """The map is sampled through the inverse projection; the reader finds
    places through the forward one. Both must agree."""

    def test_forward_projection_finds_what_was_rasterised(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Land east of 136 E and south of 34 N, on a 0.5-degree grid.
            w, h = 80, 60
            pixels = bytes(1 if (118 + (i + 0.5) / 2 > 136 and 50 - (j + 0.5) / 2 < 34) else 0
                           for j in range(h) for i in range(w))
            path = os.path.join(tmp, 'g.pgm')
            with open(path, 'wb') as f:
                f.write(b'P5\n# lon 118..158 lat 20..50\n80 60\n255\n' + pixels)
            grid = groundmap.LandGrid(path)
            spec = groundmap.MapSpec('t', 400, 300, 136.0, 34.0, 16.0, [])
            m = groundmap.GroundMap(groundmap.build(spec, [grid]))
        for lng, lat, land in ((140, 30, True), (132, 30, False), (140, 38, False),
                               (137.5, 32.5, True), (134.5, 35.5, False), (150, 25, True)):
            self.assertEqual(m.class_at(lng, lat) != 0, land, (lng, lat))
        self.assertIsNone(m.class_at(-44.0, -34.0))  # the antipode


class TableTest(unittest.TestCase):
    def test_strict_file_formats(self):
        text = celltable.strict_file(101, [('n', 'int'), ('x', 'float'), ('t', 'text')],
                                     [(1, 0.5, 'a'), (-2, 0.0, '')])
        self.assertEqual(text, '_Version,_n,_x,_t\n101,1,0.500000,_a\n101,-2,0.000000,_\n')

    def test_separators_and_long_lines_are_refused(self):
        with self.assertRaises(ValueError):
            celltable.strict_file(101, [('t', 'text')], [('a,b',)])
        with self.assertRaises(ValueError):
            celltable.catalogue_file('h', [['x' * 1024]])


class LeapSecondTest(unittest.TestCase):
    def test_checksum_mismatch_is_refused(self):
        text = '#$ 1\n#@ 2\n2272060800 10 # 1 Jan 1972\n#h 0 0 0 0 0\n'
        with self.assertRaisesRegex(ValueError, 'checksum'):
            leapseconds.parse(text)


class StreamTest(unittest.TestCase):
    def test_period_across_zero(self):
        samples = [(s % 360.0, 0, 0, 0, 0) for s in (350.0, 355.0, 0.0, 5.0, 10.0)]
        self.assertEqual(streams.gmn_period(samples), (350.0, 10.0, 20.0))

    def test_ecliptic_to_equatorial(self):
        ra, dec = streams.ecliptic_to_equatorial(90.0, 0.0)
        self.assertAlmostEqual(ra, 90.0, places=6)
        self.assertAlmostEqual(dec, streams.OBLIQUITY_J2000, places=6)

    def test_drift_fit_per_degree(self):
        samples = [(100.0 + t, 10.0 + 0.5 * t, 20.0 - 0.25 * t, 30.0 + 0.1 * t, 2.0)
                   for t in range(10)]
        at, slopes = streams.gmn_fit(samples, 100.0)
        self.assertAlmostEqual(slopes[0], 0.5)
        self.assertAlmostEqual(slopes[1], -0.25)
        self.assertAlmostEqual(at(104.0)[2], 30.4)

    def test_period_ends_where_the_model_leaves_the_gmn_radiants(self):
        # GMN radiants stand still at (100, 20); the model drifts 1 deg/day in
        # declination, so it leaves the 3-degree tolerance after 3 days.
        samples = [(50.0 + 0.2 * k, 100.0, 20.0, 30.0, 2.0) for k in range(101)]
        stream = {'solp': 60.0, 'ra': 100.0, 'dec': 20.0, 'dra_day': 0.0, 'ddec_day': 1.0}
        begin, end = streams.agreeing_period(stream, samples, 50.0, 70.0, 3.0)
        self.assertAlmostEqual(begin, 60.0 - 3.0 * streams.DAY_SOL, delta=0.2)
        self.assertAlmostEqual(end, 60.0 + 3.0 * streams.DAY_SOL, delta=0.2)

    def test_scatters_open_the_velocity_window(self):
        sdr, sdv = streams.scatters(2.0, 60.0)
        self.assertAlmostEqual(sdr, (1.0 + 0.25) ** 0.5)
        self.assertAlmostEqual(20.0 * sdv / 60.0, 0.5)  # +-50 % at the default Nv


if __name__ == '__main__':
    unittest.main()
