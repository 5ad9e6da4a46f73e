"""Writers (and a reader for checks) of the program's cell-table CSV files.

Strict mode, as the program itself saves a table: a header "_Version" plus
",_<name>" per saved column, then one line per record beginning with the
table version; integers as "%d"/"%u", floats as "%f", texts as "_<text>".

Catalogue mode (the stream catalogue): a header line that is ignored, then
the saved columns in order, comma-separated, texts as they stand, no version.
Neither mode has quoting, so no text may hold a comma or a line break.
"""

LINE_LIMIT = 1023  # the reader's line buffer holds 1023 characters


def check_text(text, where):
    if any(ch in text for ch in ',\r\n\0'):
        raise ValueError('%s: text %r holds a separator' % (where, text))
    if len(text) > 1022:
        raise ValueError('%s: text longer than 1022 characters' % where)
    return text


def clean_text(text):
    """A text made safe for a comma-separated cell: commas become ';'."""
    text = ' '.join(text.replace(',', ';').split())
    return text


def strict_file(version, columns, rows):
    """Text of a strict-mode table file.

    columns: list of (name, kind) with kind 'int', 'uint', 'float' or 'text'.
    rows: sequences of values in column order.
    """
    lines = ['_Version' + ''.join(',_' + name for name, _ in columns)]
    for n, row in enumerate(rows):
        if len(row) != len(columns):
            raise ValueError('row %d has %d cells' % (n, len(row)))
        cells = ['%u' % version]
        for (name, kind), value in zip(columns, row):
            if kind == 'int':
                cells.append('%d' % value)
            elif kind == 'uint':
                if value < 0:
                    raise ValueError('row %d: %s negative' % (n, name))
                cells.append('%u' % value)
            elif kind == 'float':
                cells.append('%f' % value)
            elif kind == 'text':
                cells.append('_' + check_text(value, 'row %d %s' % (n, name)))
            else:
                raise ValueError('unknown column kind %s' % kind)
        lines.append(','.join(cells))
    return _join(lines)


def catalogue_file(header, rows):
    """Text of a catalogue-mode file: header line, then the formatted rows."""
    lines = [header]
    for n, row in enumerate(rows):
        for cell in row:
            check_text(cell, 'row %d' % n)
        lines.append(','.join(row))
    return _join(lines)


def _join(lines):
    for n, line in enumerate(lines):
        if len(line) > LINE_LIMIT:
            raise ValueError('line %d is %d characters long' % (n + 1, len(line)))
    return '\n'.join(lines) + '\n'


def read_strict(text, version, ncols):
    """Rows of a strict-mode file as lists of field texts (version dropped)."""
    lines = text.split('\n')
    if lines[-1] != '':
        raise ValueError('file does not end with a line feed')
    rows = []
    for n, line in enumerate(lines[1:-1], start=2):
        fields = line.split(',')
        if fields[0] != str(version) or len(fields) != ncols + 1:
            raise ValueError('line %d: %r' % (n, line))
        rows.append(fields[1:])
    return rows


def read_catalogue(text, ncols):
    """Rows of a catalogue-mode file as lists of field texts."""
    lines = text.split('\n')
    if lines[-1] != '':
        raise ValueError('file does not end with a line feed')
    rows = []
    for n, line in enumerate(lines[1:-1], start=2):
        fields = line.split(',')
        if len(fields) != ncols:
            raise ValueError('line %d has %d fields' % (n, len(fields)))
        rows.append(fields)
    return rows
