#!/usr/bin/env python3
"""Reads a DXF file with ezdxf, an independent reader, and prints what a cutter program would see:
the version, what the audit found and fixed, units, layers and every entity of the model space, one
per line, y as the file has it."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("VERSION", doc.dxfversion)
print("ERRORS", len(auditor.errors))
print("FIXES", len(auditor.fixes))
for entry in auditor.errors + auditor.fixes:
    print("AUDIT", entry.code, entry.message)
print("INSUNITS", doc.header.get("$INSUNITS", -1))
for layer in doc.layers:
    # ezdxf adds this one itself to every document it reads.
    if layer.dxf.name != "Defpoints":
        print("LAYER", layer.dxf.name)
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "LWPOLYLINE":
        points = " ".join(f"{x!r} {y!r}" for x, y in e.get_points("xy"))
        print("POLY", kind, e.dxf.layer, "closed" if e.closed else "open", len(e), points)
    elif kind == "POLYLINE":
        vertices = list(e.points())
        points = " ".join(f"{v.x!r} {v.y!r}" for v in vertices)
        print("POLY", kind, e.dxf.layer, "closed" if e.is_closed else "open", len(vertices), points)
    elif kind == "LINE":
        s, t = e.dxf.start, e.dxf.end
        print("LINE", e.dxf.layer, repr(s.x), repr(s.y), repr(t.x), repr(t.y))
    else:
        print("OTHER", kind)
