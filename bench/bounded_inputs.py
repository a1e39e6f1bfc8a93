"""Valid inputs that are hard for their size, as OBJ files: one vertex shared
by very many triangles (the caps CAD exporters write for cylinders), flat or
raised into a cone, and a soup of separate tiny triangles (what unwelded
exports write), with the job file that remeshes one of them."""

import math
import os


def write_fan(path, count, height):
    """count triangles around one vertex at (0, 0, height) over the unit
    circle: a flat disc for height 0, a cone otherwise."""
    with open(path, "w", encoding="ascii") as out:
        out.write("v 0 0 %g\n" % height)
        for i in range(count):
            angle = 2 * math.pi * i / count
            out.write("v %.9f %.9f 0\n" % (math.cos(angle), math.sin(angle)))
        for i in range(count):
            out.write("f 1 %d %d\n" % (i + 2, (i + 1) % count + 2))


def write_soup(path, count, side=1e-4, pitch=1e-3):
    """count separate right triangles of the given side on a square grid of
    the given pitch: every triangle is a part of its own."""
    columns = int(math.ceil(math.sqrt(count)))
    with open(path, "w", encoding="ascii") as out:
        for k in range(count):
            x, y = (k % columns) * pitch, (k // columns) * pitch
            out.write("v %.6f %.6f 0\nv %.6f %.6f 0\nv %.6f %.6f 0\n" % (x, y, x + side, y, x, y + side))
        for k in range(count):
            out.write("f %d %d %d\n" % (3 * k + 1, 3 * k + 2, 3 * k + 3))


def write_job(folder, name, input_path, quads, threads=8):
    """The settings file of a job remeshing input_path to quads quads in
    folder: (its path, the output path, the progress file path)."""
    os.makedirs(folder, exist_ok=True)
    output = os.path.join(folder, name + "_out.obj")
    progress = os.path.join(folder, name + "_progress.txt")
    job = os.path.join(folder, name + ".txt")
    with open(job, "w", encoding="ascii") as out:
        out.write("FileIn=%s\nFileOut=%s\nProgressFile=%s\nTargetQuadCount=%d\nMaxThreadCount=%d\n" %
                  (os.path.abspath(input_path), os.path.abspath(output), os.path.abspath(progress), quads, threads))
    return job, output, progress
