#!/usr/bin/env python3
"""Compares a collection directory with an expected-state description.

usage: compare_collection.py VRN DIR EXPECTED_JSON

The description lists, archive by archive, whether the file exists, whether
it is byte for byte unchanged (sha256), its trailer title and count, and its
entries in order (snippet id, stored name, and for packet entries every
header field and the sha256 of the stored body). Files of the directory that
it does not name, beyond its ignored files, are an error too. Prints every
difference and exits 1 when there is one.
"""
import hashlib
import json
import os
import subprocess
import sys

HEADER_FIELDS = ("method", "packedSize", "unpackedSize", "dataCrc", "fileTime", "fileDate", "attribute",
                 "archiveName", "title", "contributor", "keywords")


def main():
    vrn, directory, expected_path = sys.argv[1:4]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    present = set(os.listdir(directory))
    for name, want in expected["archives"].items():
        path = os.path.join(directory, name)
        if not want["exists"]:
            if name in present:
                problems.append(f"{name}: exists but must not")
            continue
        if name not in present:
            problems.append(f"{name}: missing")
            continue
        present.discard(name)
        with open(path, "rb") as f:
            data = f.read()
        if want.get("unchanged") and hashlib.sha256(data).hexdigest() != want["sha256"]:
            problems.append(f"{name}: changed but must not")
        listing = subprocess.run([vrn, "list", "--json", path], capture_output=True, text=True)
        if listing.returncode != 0:
            problems.append(f"{name}: vrn list failed: {listing.stderr.strip()}")
            continue
        got = json.loads(listing.stdout)
        trailer = got.get("trailer") or {}
        if trailer.get("title") != want["title"] or trailer.get("entryCount") != want["entryCount"]:
            problems.append(f"{name}: trailer {trailer} != {want['title']!r}, {want['entryCount']}")
        entries = got["entries"]
        if len(entries) != len(want["entries"]):
            problems.append(f"{name}: {len(entries)} entries, want {len(want['entries'])}")
        for index, (have, need) in enumerate(zip(entries, want["entries"])):
            where = f"{name} entry {index + 1}"
            if f"{have['snippetId']:08X}" != need["snippetId"].upper():
                problems.append(f"{where}: id {have['snippetId']:08X} != {need['snippetId']}")
            if have["storedName"] != need["storedName"]:
                problems.append(f"{where}: stored name {have['storedName']} != {need['storedName']}")
            for field in HEADER_FIELDS:
                if field in need and have.get(field) != need[field]:
                    problems.append(f"{where}: {field} {have.get(field)!r} != {need[field]!r}")
            if "bodySha256" in need:
                body = data[have["dataOffset"]:have["dataOffset"] + have["packedSize"]]
                if hashlib.sha256(body).hexdigest() != need["bodySha256"]:
                    problems.append(f"{where}: body differs")
    for extra in sorted(present - set(expected.get("ignoreFiles", []))):
        problems.append(f"{extra}: not expected in the collection")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
