#!/usr/bin/env python3
"""Writes a few valid inputs for each fuzz target into OUT/<target>/.

The fuzzers mutate from these, so each run starts from inputs that reach deep
into its reader instead of from nothing. Made here with Python's own zip, gzip
and zlib, so they share no code with the readers they seed."""
import base64
import gzip
import io
import json
import os
import struct
import sys
import zipfile
import zlib


def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return buffer.getvalue()


def asset_archive(payload):
    return b"VKAB" + bytes([1]) + struct.pack("<QI", len(payload), zlib.crc32(payload)) + payload


def length_prefixed_gzip(payload):
    return gzip.compress(struct.pack("<i", len(payload)) + payload)


def seeds():
    template = json.dumps({"name": "Root", "components": [], "children": [{"name": "Child"}]})
    document = json.dumps({"code": 0, "data": {"list": [1, 2.5, "x", None, True]}, "msg": "ok"})
    return {
        "JsonParseFuzz": [document.encode(), b"[[[[]]]]", b'{"a":"\\u4e2d"}'],
        "EnvelopeDecodeFuzz": [base64.b64encode(zlib.compress(document.encode())), b"eJzLSM3JyQcABiwCFQ=="],
        "GZipReadFuzz": [length_prefixed_gzip(b"hello, world"), length_prefixed_gzip(b"")],
        "UnZipFuzz": [
            zip_bytes([("a.txt", b"alpha" * 50), ("dir/b.bin", bytes(range(256)))]),
            zip_bytes([("stored.txt", b"stored")], zipfile.ZIP_STORED),
        ],
        "AssetArchiveFuzz": [
            asset_archive(zip_bytes([("assets/f/package_f/f.txt", b"text asset")])),
            zip_bytes([("f.txt", b"raw archive")]),
        ],
        "TemplateParseFuzz": [template.encode(), b'{"name":"S","objects":[]}'],
        # An index of two (hash, position) pairs and an empty file.
        "PackIndexFuzz": [struct.pack("<iiiii", 2, 11, 0, 22, 1), b""],
    }


def main():
    out = sys.argv[1]
    for target, inputs in seeds().items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for i, data in enumerate(inputs):
            with open(os.path.join(folder, "seed-%d" % i), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
