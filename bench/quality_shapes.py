"""The test shapes of the quality benchmark, generated as triangle meshes.

Every shape is a Shape: vertex positions (tuples of three floats), triangles
(tuples of three 0-based vertex indices, counter-clockwise seen from
outside) and optionally one group name per triangle, written as OBJ "g"
runs. All shapes are deterministic: the noisy one draws from a fixed seed.
Plain Python, no third-party module.
"""

import math
import random


class Shape:
    def __init__(self, name, vertices, triangles, groups=None, job=None):
        self.name = name
        self.vertices = vertices
        self.triangles = triangles
        self.groups = groups
        # extra settings-file lines the shape's runs need
        self.job = job or {}

    def write_obj(self, path):
        # The engine's OBJ reader turns "g" runs into polygon groups (numbered
        # by name in order of first appearance) when the header names no
        # exporter it knows: this comment must name none.
        lines = ["# quality benchmark shape: %s" % self.name]
        lines.extend("v %.7f %.7f %.7f" % v for v in self.vertices)
        current = None
        for i, (a, b, c) in enumerate(self.triangles):
            if self.groups is not None and self.groups[i] != current:
                current = self.groups[i]
                lines.append("g %s" % current)
            lines.append("f %d %d %d" % (a + 1, b + 1, c + 1))
        with open(path, "w", encoding="ascii") as out:
            out.write("\n".join(lines) + "\n")

    def diagonal(self):
        lows = [min(v[k] for v in self.vertices) for k in range(3)]
        highs = [max(v[k] for v in self.vertices) for k in range(3)]
        return math.dist(lows, highs)

    def center(self):
        return [0.5 * (min(v[k] for v in self.vertices) + max(v[k] for v in self.vertices)) for k in range(3)]


def _grid_triangles(index, rows, columns, wrap_columns):
    """Two triangles per cell of a rows x columns grid whose vertex (i, j) is
    index(i, j); the last column joins the first when wrap_columns."""
    triangles = []
    last = columns if wrap_columns else columns - 1
    for i in range(rows - 1):
        for j in range(last):
            a, b = index(i, j), index(i, (j + 1) % columns)
            c, d = index(i + 1, (j + 1) % columns), index(i + 1, j)
            triangles.append((a, b, c))
            triangles.append((a, c, d))
    return triangles


def _cube_sphere(side, radius_of):
    """A closed sphere-like surface: the six faces of a cube as side x side
    grids of split squares, each lattice point moved to the unit direction
    (equal-angle warp) times radius_of(direction)."""
    vertices = []
    lookup = {}

    def warp(i):
        return math.tan((2.0 * i / side - 1.0) * math.pi / 4.0)

    def vertex(ijk):
        if ijk not in lookup:
            p = [warp(i) for i in ijk]
            length = math.sqrt(sum(c * c for c in p))
            direction = [c / length for c in p]
            r = radius_of(*direction)
            lookup[ijk] = len(vertices)
            vertices.append(tuple(c * r for c in direction))
        return lookup[ijk]

    triangles = []
    for axis in range(3):
        u, v = (axis + 1) % 3, (axis + 2) % 3
        for far in (False, True):
            def at(a, b):
                ijk = [0, 0, 0]
                ijk[axis] = side if far else 0
                ijk[u], ijk[v] = a, b
                return vertex(tuple(ijk))
            for a in range(side):
                for b in range(side):
                    q = (at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b + 1))
                    if far:
                        triangles += [(q[0], q[1], q[2]), (q[0], q[2], q[3])]
                    else:
                        triangles += [(q[0], q[3], q[2]), (q[0], q[2], q[1])]
    return vertices, triangles


def sphere(side=26):
    vertices, triangles = _cube_sphere(side, lambda x, y, z: 1.0)
    return Shape("sphere", vertices, triangles)


def _torus_mesh(major, minor, around, tube, offset=(0.0, 0.0, 0.0)):
    vertices = []
    for i in range(around):
        u = 2 * math.pi * i / around
        for j in range(tube):
            v = 2 * math.pi * j / tube
            r = major + minor * math.cos(v)
            vertices.append((offset[0] + r * math.cos(u), offset[1] + r * math.sin(u),
                             offset[2] + minor * math.sin(v)))
    # rows wrap too: the last ring joins the first
    triangles = []
    for i in range(around):
        for j in range(tube):
            a = i * tube + j
            b = ((i + 1) % around) * tube + j
            c = ((i + 1) % around) * tube + (j + 1) % tube
            d = i * tube + (j + 1) % tube
            triangles += [(a, b, c), (a, c, d)]
    return vertices, triangles


def torus(around=120, tube=48):
    vertices, triangles = _torus_mesh(2.0, 0.6, around, tube)
    return Shape("torus", vertices, triangles)


def bumpy_sphere(side=36, seed=20261215):
    """A unit sphere with forty smooth bumps and dents at random places and a
    small per-vertex noise (0.1 % of the radius), all from one seed."""
    rng = random.Random(seed)
    bumps = []
    for _ in range(40):
        d = [rng.gauss(0.0, 1.0) for _ in range(3)]
        length = math.sqrt(sum(c * c for c in d))
        bumps.append(([c / length for c in d], rng.uniform(-0.08, 0.08), rng.uniform(0.25, 0.5)))

    def radius_of(x, y, z):
        r = 1.0
        for (cx, cy, cz), height, width in bumps:
            # squared chord between the direction and the bump's centre
            chord2 = (x - cx) ** 2 + (y - cy) ** 2 + (z - cz) ** 2
            r += height * math.exp(-chord2 / (width * width))
        return r + rng.uniform(-0.001, 0.001)

    vertices, triangles = _cube_sphere(side, radius_of)
    return Shape("bumpy sphere", vertices, triangles)


def _rounded_rectangle_point(dx, dy, half_x, half_y, fillet):
    """The point where the ray from the origin along (dx, dy) leaves the
    rectangle of half sizes half_x, half_y whose corners are rounded by
    fillet (bisection on its signed distance)."""
    inner_x, inner_y = half_x - fillet, half_y - fillet

    def outside(t):
        qx, qy = abs(t * dx) - inner_x, abs(t * dy) - inner_y
        if qx > 0 and qy > 0:
            return math.hypot(qx, qy) > fillet
        return max(qx, qy) > fillet

    low, high = 0.0, 1.0
    while not outside(high):
        high *= 2.0
    for _ in range(60):
        middle = 0.5 * (low + high)
        if outside(middle):
            high = middle
        else:
            low = middle
    return low * dx, low * dy


def rounded_box(half_x=1.0, half_y=0.75, half_z=0.5, fillet=0.25, cells_x=40, cells_y=30, cells_z=20):
    """A box whose four vertical edges are rounded (radius fillet) and whose
    top and bottom rims are sharp 90-degree edges. Groups: "top", "bottom"
    and one per side ("xpos", "xneg", "ypos", "yneg"), the side groups
    meeting in the middle of each rounded edge.

    The caps are the grid of [-half_x, half_x] x [-half_y, half_y] drawn in
    towards the centre along rays so that its outer ring lies on the rounded
    outline; the side wall is that ring extruded."""
    # the outline ring, counter-clockwise seen from +z, from the grid's border
    ring = []
    for i in range(cells_x):
        ring.append((-half_x + 2 * half_x * i / cells_x, -half_y))
    for j in range(cells_y):
        ring.append((half_x, -half_y + 2 * half_y * j / cells_y))
    for i in range(cells_x, 0, -1):
        ring.append((-half_x + 2 * half_x * i / cells_x, half_y))
    for j in range(cells_y, 0, -1):
        ring.append((-half_x, -half_y + 2 * half_y * j / cells_y))

    def inward(x, y):
        # the grid point's share of the way out, kept on the same ray
        share = max(abs(x) / half_x, abs(y) / half_y)
        if share == 0.0:
            return 0.0, 0.0
        ex, ey = _rounded_rectangle_point(x / share, y / share, half_x, half_y, fillet)
        return share * ex, share * ey

    vertices = []
    triangles = []
    groups = []
    ring_index = {}
    for z, name in ((half_z, "top"), (-half_z, "bottom")):
        grid = {}
        for i in range(cells_x + 1):
            for j in range(cells_y + 1):
                x = -half_x + 2 * half_x * i / cells_x
                y = -half_y + 2 * half_y * j / cells_y
                grid[i, j] = len(vertices)
                px, py = inward(x, y)
                vertices.append((px, py, z))
        for i in range(cells_x):
            for j in range(cells_y):
                a, b, c, d = grid[i, j], grid[i + 1, j], grid[i + 1, j + 1], grid[i, j + 1]
                cell = [(a, b, c), (a, c, d)] if z > 0 else [(a, c, b), (a, d, c)]
                triangles += cell
                groups += [name, name]
        for k, (x, y) in enumerate(ring):
            i = round((x + half_x) / (2 * half_x) * cells_x)
            j = round((y + half_y) / (2 * half_y) * cells_y)
            ring_index[name, k] = grid[i, j]

    # the side wall: rows from the bottom rim to the top rim
    rows = []
    for level in range(cells_z + 1):
        if level == 0:
            rows.append([ring_index["bottom", k] for k in range(len(ring))])
        elif level == cells_z:
            rows.append([ring_index["top", k] for k in range(len(ring))])
        else:
            z = -half_z + 2 * half_z * level / cells_z
            row = []
            for k in range(len(ring)):
                x, y, _ = vertices[ring_index["top", k]]
                row.append(len(vertices))
                vertices.append((x, y, z))
            rows.append(row)
    count = len(ring)
    for level in range(cells_z):
        for k in range(count):
            a, b = rows[level][k], rows[level][(k + 1) % count]
            c, d = rows[level + 1][(k + 1) % count], rows[level + 1][k]
            mx = 0.5 * (vertices[a][0] + vertices[b][0])
            my = 0.5 * (vertices[a][1] + vertices[b][1])
            if abs(mx) / half_x >= abs(my) / half_y:
                name = "xpos" if mx > 0 else "xneg"
            else:
                name = "ypos" if my > 0 else "yneg"
            triangles += [(a, b, c), (a, c, d)]
            groups += [name, name]
    return Shape("rounded box", vertices, triangles, groups, {"UsePolygonGroups": "TRUE"})


def open_cylinder(radius=0.5, height=2.0, around=96, rows=49):
    """A tube along z without caps: two border loops."""
    vertices = []
    for i in range(rows):
        z = -0.5 * height + height * i / (rows - 1)
        for j in range(around):
            a = 2 * math.pi * j / around
            vertices.append((radius * math.cos(a), radius * math.sin(a), z))
    triangles = _grid_triangles(lambda i, j: i * around + j, rows, around, True)
    return Shape("open cylinder", vertices, triangles)


def symmetric_shape(side=30):
    """A deformed sphere, mirror-symmetric in x (every term is even in x)
    and asymmetric in y and z, run with the mirror axis X."""
    def radius_of(x, y, z):
        return (1.0 + 0.25 * x * x + 0.12 * math.sin(3.0 * y + 0.4) * math.cos(2.0 * z)
                + 0.1 * y * z + 0.06 * math.cos(4.0 * x) * z)

    vertices, triangles = _cube_sphere(side, radius_of)
    return Shape("symmetric", vertices, triangles, job={"SymAxis": "X"})


def several_parts():
    """Three disjoint closed parts in one file: a sphere, a torus and a
    smaller flattened sphere."""
    vertices, triangles = [], []

    def add(part_vertices, part_triangles, transform):
        base = len(vertices)
        vertices.extend(transform(v) for v in part_vertices)
        triangles.extend((a + base, b + base, c + base) for a, b, c in part_triangles)

    ball_v, ball_t = _cube_sphere(20, lambda x, y, z: 1.0)
    add(ball_v, ball_t, lambda v: (v[0] - 3.0, v[1], v[2]))
    ring_v, ring_t = _torus_mesh(1.2, 0.4, 90, 36)
    add(ring_v, ring_t, lambda v: v)
    add(ball_v, ball_t, lambda v: (0.6 * v[0] + 3.0, 0.6 * v[1], 0.35 * v[2]))
    return Shape("several parts", vertices, triangles)


def all_shapes():
    return [sphere(), torus(), bumpy_sphere(), rounded_box(), open_cylinder(), symmetric_shape(), several_parts()]
