"""The user tables shipped empty or with a starting content.

"KV2_DIR.csv" (clip directories: use, dir, profile) starts empty: only its
header, as the program writes it for a table without lines.
"KV2_EClass.csv" (E-classes: e-class, target) starts with common non-meteor
classes; E-class names begin with "_", and the file form adds the text
marker "_" in front of that.  No class is a move target at first.
"""

from . import celltable

VERSION = 101
DIR_COLUMNS = [('use', 'uint'), ('dir', 'text'), ('profile', 'text')]
ECLASS_COLUMNS = [('e-class', 'text'), ('target', 'uint')]

E_CLASSES = [
    '_aircraft',   # navigation lights, steady slow tracks
    '_satellite',  # steady slow tracks, flares
    '_bird',
    '_insect',     # close fast blurred tracks, often curved
    '_bat',
    '_lightning',  # whole-frame flashes
    '_cloud',      # lit or moving cloud edges
    '_rain',       # drops or snow on the lens cover
    '_moon',       # moonlight glare and reflections
    '_other',
]


def build(raw_dir):
    del raw_dir  # made from the lists above
    eclass = celltable.strict_file(VERSION, ECLASS_COLUMNS, [(name, 0) for name in E_CLASSES])
    dirs = celltable.strict_file(VERSION, DIR_COLUMNS, [])
    return {'KV2_EClass.csv': eclass.encode('ascii'), 'KV2_DIR.csv': dirs.encode('ascii')}
