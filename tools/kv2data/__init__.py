"""Builders of the program's data files from public raw data.

Each module turns one kind of raw input into one kind of program file; the
formats written here are the ones the program's own readers expect, byte for
byte, so the committed files under data/ can be rebuilt and compared.
"""
