#!/usr/bin/python3
"""Writes the three settings-glyph PDFs of the strip's left-end picture.

One vector gear (eight teeth, a hole in the middle) on a 15 x 20 point page, the
canvas's own size, in three greys: dark on the light strip, light on the dark strip,
and a muted one for an inactive window. Run it after changing the drawing; the PDFs
it writes into resources/bundle/ are committed.
"""
import math
import pathlib
import sys

PAGE_W, PAGE_H = 15, 20
LOOKS = {
    "Icon-Setting.pdf": (0.31, 0.31, 0.31),
    "Icon-Setting-DarkMode.pdf": (0.88, 0.88, 0.88),
    "Icon-Setting-Back.pdf": (0.63, 0.63, 0.63),
}


def gear_path(cx, cy, teeth=8, outer=6.2, inner=4.6, hole=1.9):
    """PDF path operators: the toothed outline, then the hole (even-odd fill)."""
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step
        # each tooth: two points on the outer radius, two on the root radius
        for da, r in ((-0.20, inner), (-0.12, outer), (0.12, outer), (0.20, inner)):
            ang = a + da * step * 2
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    ops = [f"{pts[0][0]:.3f} {pts[0][1]:.3f} m"]
    ops += [f"{x:.3f} {y:.3f} l" for x, y in pts[1:]]
    ops.append("h")
    # the hole as four Bezier quarter arcs
    k = 0.5523 * hole
    ops.append(f"{cx + hole:.3f} {cy:.3f} m")
    ops.append(f"{cx + hole:.3f} {cy + k:.3f} {cx + k:.3f} {cy + hole:.3f} {cx:.3f} {cy + hole:.3f} c")
    ops.append(f"{cx - k:.3f} {cy + hole:.3f} {cx - hole:.3f} {cy + k:.3f} {cx - hole:.3f} {cy:.3f} c")
    ops.append(f"{cx - hole:.3f} {cy - k:.3f} {cx - k:.3f} {cy - hole:.3f} {cx:.3f} {cy - hole:.3f} c")
    ops.append(f"{cx + k:.3f} {cy - hole:.3f} {cx + hole:.3f} {cy - k:.3f} {cx + hole:.3f} {cy:.3f} c")
    ops.append("h")
    return "\n".join(ops)


def pdf(rgb):
    content = f"{rgb[0]:.3f} {rgb[1]:.3f} {rgb[2]:.3f} rg\n{gear_path(PAGE_W / 2, PAGE_H / 2)}\nf*\n"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {PAGE_W} {PAGE_H}] /Contents 4 0 R "
        "/Resources << >> >>",
        f"<< /Length {len(content.encode())} >>\nstream\n{content}endstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode()
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "bundle")
    for name, rgb in LOOKS.items():
        (target / name).write_bytes(pdf(rgb))


if __name__ == "__main__":
    main()
