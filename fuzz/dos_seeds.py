#!/usr/bin/env python3
"""Seed corpora for dos_path_fuzz and dos_file_fuzz, made from the project's own files.

  fuzz/dos_seeds.py OUT_DIR   writes OUT_DIR/dos_path_fuzz/* and OUT_DIR/dos_file_fuzz/*

dos_path_fuzz: the art pack's names and the name clashes the DOS path tests use, made,
checked, changed and looked up. dos_file_fuzz: every file of the art pack and the settings
file, read as the viewer reads them (lines, the SAUCE record from the end), grown behind the
stream, and written back.
"""
import pathlib
import sys

top = pathlib.Path(__file__).resolve().parent.parent


def make(name):
    data = name.encode("utf-8", "surrogateescape")[:23]
    return bytes([0, len(data)]) + data


def make_dir(name):
    data = name.encode()[:23]
    return bytes([1, len(data)]) + data


def lookup(path):
    data = path.encode()[:23]
    return bytes([4, len(data)]) + data


CHECK = bytes([3])


def path_seeds(art_names):
    clashes = [
        [make("COOL ART.TVK"), make("COOLAR~1.TVK"), CHECK, lookup("COOLAR~1.TVK")],
        [make("COOL ART.TVK"), make_dir("coolar~1.tvk"), CHECK, lookup("coolar~2.tvk")],
        [make("art"), make_dir("ART"), CHECK, lookup("ART~1")],
        [make("readme.txt"), make("Readme.txt"), make("README.TXT"), CHECK],
        [make("a long name.ans"), make("a long name2.ans"), CHECK, bytes([2, 0]),
         make_dir("a long name.ans"), CHECK],
        [make(f"longfilename_{100 + i}.txt") for i in range(12)] + [CHECK],
    ]
    seeds = [b"".join(c) for c in clashes]
    seeds.append(b"".join(make(n) for n in art_names) + CHECK + lookup("*.TVK"))
    seeds.append(b"".join(make(n.lower()) for n in art_names) + CHECK)
    return seeds


def file_seed(content, mode=0):
    ops = b"\x01\xff" * 24  # line reads as the file display makes them
    ops += b"\x06\x04\x80\x80"  # ftell, then to the SAUCE record 128 bytes before the end
    ops += b"\x01\x06\x01\x03\x01\x24\x01\x15\x06"  # ID, version, title, author
    ops += b"\x05\x10" + b"GROWING LINE \r\n\x1a"  # the file grows behind the stream
    ops += b"\x02\x00\x00" + b"\x00" * 12 + b"\x06"  # back to the start, bytes one by one
    ops += b"\x03\x00\x05\x01\x40\x06"  # a seek from here, a line, ftell and feof
    header = bytes([mode, 0, len(ops) & 0xFF, len(ops) >> 8])
    return header + ops + content


def main():
    out = pathlib.Path(sys.argv[1])
    art = sorted((top / "art").glob("*.TVK"))
    names = [p.name for p in art]
    (out / "dos_path_fuzz").mkdir(parents=True, exist_ok=True)
    for i, seed in enumerate(path_seeds(names)):
        (out / "dos_path_fuzz" / f"seed{i:02d}").write_bytes(seed)
    (out / "dos_file_fuzz").mkdir(parents=True, exist_ok=True)
    files = art + [top / "application" / "tvkapp.ini"]
    for i, path in enumerate(files):
        content = path.read_bytes()
        (out / "dos_file_fuzz" / f"seed{i:02d}").write_bytes(file_seed(content, i % 8))


main()
