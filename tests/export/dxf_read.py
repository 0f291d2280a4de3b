#!/usr/bin/env python3
"""Reads a DXF file with ezdxf, an independent reader, and prints what a cutter program would see:
units, layers and every entity of the model space, one per line, y as the file has it."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("ERRORS", len(auditor.errors))
print("INSUNITS", doc.header.get("$INSUNITS", -1))
for layer in doc.layers:
    print("LAYER", layer.dxf.name)
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "LWPOLYLINE":
        points = " ".join(f"{x!r} {y!r}" for x, y in e.get_points("xy"))
        print("POLY", e.dxf.layer, "closed" if e.closed else "open", len(e), points)
    elif kind == "LINE":
        s, t = e.dxf.start, e.dxf.end
        print("LINE", e.dxf.layer, repr(s.x), repr(s.y), repr(t.x), repr(t.y))
    else:
        print("OTHER", kind)
