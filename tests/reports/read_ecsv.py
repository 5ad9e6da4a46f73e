"""Reads an ECSV file with astropy (offline) and prints what it found:
column names, units, every row and the header metadata, one item a line."""
import sys

from astropy.utils import iers

iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "warn"
iers.conf.auto_max_age = None

from astropy.table import Table  # noqa: E402

table = Table.read(sys.argv[1], format="ascii.ecsv")
print("names " + ",".join(table.colnames))
print("units " + ",".join("" if table[c].unit is None else str(table[c].unit) for c in table.colnames))
print("dtypes " + ",".join(table[c].dtype.kind for c in table.colnames))
print("rows %d" % len(table))
for row in table:
    print("row " + ",".join(str(v) for v in row))
for key, value in table.meta.items():
    print("meta %s=%s" % (key, value))
