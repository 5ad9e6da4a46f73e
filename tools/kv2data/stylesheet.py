"""The report stylesheet "zyn_report.xsl", kept as source in tools/templates."""

import os

TEMPLATE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        'templates', 'zyn_report.xsl')


def build(raw_dir):
    del raw_dir  # written by hand, not derived from raw data
    with open(TEMPLATE, 'rb') as f:
        return {'zyn_report.xsl': f.read()}
