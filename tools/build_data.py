#!/usr/bin/env python3
"""Rebuilds every program data file under data/ from the public raw data.

    tools/build_data.py [--raw DIR] [--out DIR]

--raw defaults to ../shared/data beside the repository; --out to data/.
Needs only the Python 3 standard library.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kv2data import builder  # noqa: E402


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[1])
    parser.add_argument('--raw', help='raw data folder (default: ../shared/data)')
    parser.add_argument('--out', default=os.path.join(builder.REPO_DIR, 'data'),
                        help='output folder (default: data/ of the repository)')
    args = parser.parse_args(argv)
    raw = args.raw or builder.default_raw_dir()
    if raw is None:
        print('build_data: no raw data folder found; give --raw DIR', file=sys.stderr)
        return 2
    missing = builder.missing_raw_files(raw)
    if missing:
        print('build_data: %s lacks %s' % (raw, ', '.join(missing)), file=sys.stderr)
        return 2
    start = time.time()

    def log(text):
        print('build_data: %s (%.0f s)' % (text, time.time() - start), file=sys.stderr)

    try:
        files = builder.build_all(raw, log=log)
    except ValueError as e:
        print('build_data: %s' % e, file=sys.stderr)
        return 1
    builder.write_all(files, args.out)
    log('wrote %d files to %s' % (len(files), args.out))
    return 0


if __name__ == '__main__':
    sys.exit(main())
