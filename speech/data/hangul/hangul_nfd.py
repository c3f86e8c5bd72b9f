"""Writes the canonical decomposition of every Hangul syllable: one line per syllable, its code
point and those of its two or three conjoining jamo, in hexadecimal."""
import sys
import unicodedata

with open(sys.argv[1], "w") as out:
    for cp in range(0xAC00, 0xD7A4):
        jamo = unicodedata.normalize("NFD", chr(cp))
        out.write(" ".join("%04X" % ord(c) for c in chr(cp) + jamo) + "\n")
