#!/usr/bin/python3
"""Reads a Word file with python-docx (and its notes and members with the standard library) and
prints what it finds as JSON: the independent reader of the .translated.docx tests."""
import hashlib
import json
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def notes(package, member, element):
    if member not in package.namelist():
        return []
    root = ElementTree.fromstring(package.read(member))
    found = []
    for note in root.iter(W + element):
        if note.get(W + "type") in ("separator", "continuationSeparator", "continuationNotice"):
            continue
        for paragraph in note.iter(W + "p"):
            found.append("".join(t.text or "" for t in paragraph.iter(W + "t")))
    return found


def main(path):
    document = docx.Document(path)
    section = document.sections[0]
    with zipfile.ZipFile(path) as package:
        members = {info.filename: hashlib.sha256(package.read(info.filename)).hexdigest()
                   for info in package.infolist()}
        footnotes = notes(package, "word/footnotes.xml", "footnote")
        body = ElementTree.fromstring(package.read("word/document.xml"))
        text_boxes = ["".join(t.text or "" for t in p.iter(W + "t"))
                      for box in body.iter(W + "txbxContent") for p in box.iter(W + "p")]
    image_parts = [rel.target_part for rel in document.part.rels.values() if "image" in rel.reltype]
    result = {
        "paragraphs": [[p.style.name, p.text] for p in document.paragraphs],
        "cells": [cell.text for table in document.tables for row in table.rows for cell in row.cells],
        "header": [p.text for p in section.header.paragraphs],
        "footer": [p.text for p in section.footer.paragraphs],
        "footnotes": footnotes,
        "textBoxes": text_boxes,
        "inlineShapes": len(document.inline_shapes),
        "images": [hashlib.sha256(part.blob).hexdigest() for part in image_parts],
        "members": members,
    }
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
