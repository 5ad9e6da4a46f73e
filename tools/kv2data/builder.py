"""Runs every builder and writes the data files."""

import os
import tempfile

from . import groundmap, leapseconds, marks, stars, streams, stylesheet, tables

TOOLS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_DIR = os.path.dirname(TOOLS_DIR)

# Raw files each builder reads, so a missing raw folder is named clearly.
RAW_FILES = [
    'stars/STARS9TH_VBVRI.txt',
    'leapseconds/leap-seconds.list',
    'showers/established_showers.csv',
    'showers/iau_mdc_streamfulldata.psv',
    'showers/gmn_shower_table_20230518.txt',
    'land/japan_1min.pgm',
    'land/europe_1min.pgm',
    'land/world_6min.pgm',
]


def default_raw_dir():
    """<repo>/../shared/data, else shared/data beside any folder above the
    repository (a worktree kept deeper than the main clone); None if absent."""
    here = REPO_DIR
    while True:
        parent = os.path.dirname(here)
        candidate = os.path.join(parent, 'shared', 'data')
        if os.path.isdir(candidate):
            return candidate
        if parent == here:
            return None
        here = parent


def missing_raw_files(raw_dir):
    return [name for name in RAW_FILES if not os.path.isfile(os.path.join(raw_dir, name))]


def build_all(raw_dir, log=None):
    """name -> bytes of every data file."""
    files = {}
    for module in (stars, leapseconds, streams, tables, marks, stylesheet):
        if log:
            log('building %s' % module.__name__.rsplit('.', 1)[1])
        files.update(module.build(raw_dir))
    files.update(groundmap.build_all(raw_dir, log=log))
    return files


def write_all(files, out_dir):
    """Writes each file whole (temporary file, then rename)."""
    os.makedirs(out_dir, exist_ok=True)
    for name, data in sorted(files.items()):
        fd, tmp = tempfile.mkstemp(prefix='.' + name, dir=out_dir)
        try:
            with os.fdopen(fd, 'wb') as f:
                f.write(data)
            os.chmod(tmp, 0o644)
            os.replace(tmp, os.path.join(out_dir, name))
        except BaseException:
            if os.path.exists(tmp):
                os.unlink(tmp)
            raise
