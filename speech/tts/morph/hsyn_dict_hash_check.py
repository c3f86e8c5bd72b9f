#!/usr/bin/env python3
"""Checks the built dictionary with a hash of its own: every key of keys.txt lands, through the
tab and scramble of the generated source, on a distinct index whose records hold that key, and
random non-keys land where another key (or nothing) is stored."""
import random
import re
import struct
import sys

NKEYS = 62266
LEVEL = 0x0F8D8389
M = 0xFFFFFFFF


def mix(a, b, c):
    a = (a - b - c) & M; a ^= c >> 13
    b = (b - c - a) & M; b ^= (a << 8) & M
    c = (c - a - b) & M; c ^= b >> 13
    a = (a - b - c) & M; a ^= c >> 12
    b = (b - c - a) & M; b ^= (a << 16) & M
    c = (c - a - b) & M; c ^= b >> 5
    a = (a - b - c) & M; a ^= c >> 3
    b = (b - c - a) & M; b ^= (a << 10) & M
    c = (c - a - b) & M; c ^= b >> 15
    return a, b, c


def lookup2(key, level):
    a = b = 0x9E3779B9
    c = level
    rest = key
    while len(rest) >= 12:
        a = (a + int.from_bytes(rest[0:4], "little")) & M
        b = (b + int.from_bytes(rest[4:8], "little")) & M
        c = (c + int.from_bytes(rest[8:12], "little")) & M
        a, b, c = mix(a, b, c)
        rest = rest[12:]
    c = (c + len(key)) & M
    tail = rest + bytes(12 - len(rest))
    a = (a + int.from_bytes(tail[0:4], "little")) & M
    b = (b + int.from_bytes(tail[4:8], "little")) & M
    c = (c + (int.from_bytes(tail[8:11], "little") << 8)) & M
    return mix(a, b, c)[2]


def main(folder):
    source = open(folder + "/hsyn_dict_hash.cpp").read()
    arrays = {}
    for name in ("tab", "scramble"):
        body = re.search(r"\b%s\[\d+\] = \{([^}]*)\}" % name, source).group(1)
        arrays[name] = [int(v.rstrip("u")) for v in body.replace(",", " ").split()]
    tab, scramble = arrays["tab"], arrays["scramble"]
    assert len(tab) == 32768 and len(scramble) == 256

    def phash(key):
        v = lookup2(key, LEVEL)
        return (v >> 17) ^ scramble[tab[v & 0x7FFF]]

    idx = open(folder + "/DICTIDXP.dat", "rb").read()
    cont = open(folder + "/DICTCONTP.dat", "rb").read()
    data = open(folder + "/DICT.dat", "rb").read()
    assert (len(data), len(idx), len(cont)) == (883206, 124532, 249064)
    keys = [line.rstrip("\n").encode() for line in open(folder + "/keys.txt")]
    stored = {}
    for key in keys:
        h = phash(key)
        assert h < NKEYS, key
        assert h not in stored, (key, stored.get(h))
        assert idx[2 * h] == key[0] and idx[2 * h + 1] == len(key) + 1, key
        offset = struct.unpack_from("<i", cont, 4 * h)[0]
        assert data[offset:offset + len(key) + 1] == key + b"\0", key
        stored[h] = key
    used = sum(1 for h in range(NKEYS) if idx[2 * h + 1] != 0)
    assert used == len(keys), (used, len(keys))
    letters = b"ghqndlmbrsvfjzcktpwyaeoui_89NDLMBSJG*CPHQVTK"
    rng = random.Random(11)
    keyset = set(keys)
    checked = 0
    while checked < 10000:
        word = bytes(rng.choice(letters) for _ in range(rng.randint(1, 12)))
        if word in keyset:
            continue
        checked += 1
        h = phash(word)
        assert h >= NKEYS or stored.get(h) != word, word
    print("dictionary hash: %d keys, %d non-keys checked" % (len(keys), checked))


if __name__ == "__main__":
    main(sys.argv[1])
