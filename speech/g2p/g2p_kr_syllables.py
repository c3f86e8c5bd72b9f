"""Writes the 2,350 syllables of KS X 1001 as the Korean converter's test reads them: one line
per syllable, its EUC-KR code and the code points of its Unicode decomposition (NFD), all in
hexadecimal. The EUC-KR bytes are decoded by iconv, the decomposition is Python's unicodedata."""
import subprocess
import sys
import unicodedata

codes = [(lead, trail) for lead in range(0xB0, 0xC9) for trail in range(0xA1, 0xFF)]
euc = b"".join(bytes([lead, trail]) + b"\n" for lead, trail in codes)
utf8 = subprocess.run(["iconv", "-f", "EUC-KR", "-t", "UTF-8"], input=euc, check=True,
                      stdout=subprocess.PIPE).stdout.decode("utf-8").split("\n")
with open(sys.argv[1], "w") as out:
    for (lead, trail), text in zip(codes, utf8):
        jamo = unicodedata.normalize("NFD", text)
        out.write("%02X%02X %s\n" % (lead, trail, " ".join("%04X" % ord(c) for c in jamo)))
