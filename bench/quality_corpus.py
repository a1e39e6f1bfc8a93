"""The real-mesh corpus of the quality benchmark: meshes that users' tools
wrote, taken from Debian packages, read where the corpus list says.

A list has one mesh a line, "SOURCE PATH", "#" starting a comment:
  cgal PATH    a file of CGAL's data archive (package libcgal-demo installs
               it as a data.tar.gz with its documentation); the archive's
               meshes are unpacked once into the benchmark's build folder
  assimp PATH  a file of the assimp test models (package assimp-testmodels),
               read in place
OFF and STL files are converted to OBJ (STL corners welded by position);
OBJ and FBX files go to the job as they are. The evaluation needs an OBJ
reference: for FBX it is assimp's own export of the file (assimp-utils),
cut to the mesh the job remeshed (the one whose box, scaled about the
origin by the unit factor that assimp applies and the job does not, is
nearest the output's) and scaled back by that factor. A reference's
polygons are cut into triangles by ear clipping.

The orientation check compares the normal of every output face with that
of the nearest input triangle: a face whose normal points against it (cosine
below -0.5) is flipped. It runs on NumPy and SciPy.
"""

import math
import os
import shutil
import subprocess
import tarfile

from bench_jobs import read_obj_groups

CGAL_ARCHIVE_PACKAGE = "libcgal-demo"
CGAL_ARCHIVE_NAME = "data.tar.gz"
CGAL_ARCHIVE_MEMBERS = "data/meshes/"
ASSIMP_PACKAGE = "assimp-testmodels"
FLIPPED_COSINE = -0.5


class CorpusMesh:
    def __init__(self, source, path):
        self.source = source
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        if source == "assimp":
            # the assimp models repeat names across formats
            self.name += "." + os.path.splitext(path)[1].lstrip(".").lower()


def read_list(list_path):
    meshes = []
    with open(list_path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 2 or fields[0] not in ("cgal", "assimp"):
                raise ValueError("%s:%d: expected \"cgal PATH\" or \"assimp PATH\"" % (list_path, number))
            meshes.append(CorpusMesh(fields[0], fields[1]))
    return meshes


def _package_file(package, suffix):
    """The first file the package installed whose path ends with suffix."""
    done = subprocess.run(["dpkg", "-L", package], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in done.stdout.splitlines():
        if line.endswith(suffix):
            return line
    return None


def source_roots(build):
    """The folder each source's paths are read from: the unpacked CGAL
    archive (unpacked under BUILD/corpus on first use) and the assimp
    models folder."""
    roots = {}
    cgal = os.path.join(build, "corpus", "cgal")
    if not os.path.isdir(os.path.join(cgal, CGAL_ARCHIVE_MEMBERS)):
        archive = _package_file(CGAL_ARCHIVE_PACKAGE, "/" + CGAL_ARCHIVE_NAME) or \
            _package_file("libcgal-dev", "/" + CGAL_ARCHIVE_NAME)
        if archive:
            os.makedirs(cgal, exist_ok=True)
            with tarfile.open(archive) as tar:
                members = [m for m in tar.getmembers()
                           if m.name.startswith(CGAL_ARCHIVE_MEMBERS) and (m.isfile() or m.isdir())]
                tar.extractall(cgal, members=members)
    roots["cgal"] = cgal
    models = _package_file(ASSIMP_PACKAGE, "/models")
    roots["assimp"] = models or "/usr/share/assimp/models"
    return roots


# ---- conversions ----

def _read_off_tokens(path):
    """OFF files that break their records across lines: read token by token
    (faces without colours)."""
    with open(path, encoding="utf-8", errors="replace") as source:
        tokens = []
        for line in source:
            tokens.extend(line.split("#", 1)[0].split())
    header = tokens[0]
    if not header.endswith("OFF"):
        raise ValueError("%s: not an OFF file" % path)
    vertex_count, face_count = int(tokens[1]), int(tokens[2])
    per_vertex = 3 + (3 if "N" in header else 0) + (4 if "C" in header else 0)
    position = 4
    vertices = []
    for _ in range(vertex_count):
        vertices.append(tuple(float(c) for c in tokens[position:position + 3]))
        position += per_vertex
    faces = []
    for _ in range(face_count):
        count = int(tokens[position])
        if count >= 3:
            faces.append([int(i) for i in tokens[position + 1:position + 1 + count]])
        position += 1 + count
    return vertices, faces


def _read_off_faces_by_lines(path):
    """OFF files whose faces carry colours: read the faces line by line."""
    with open(path, encoding="utf-8", errors="replace") as source:
        lines = [line.split("#", 1)[0].split() for line in source]
    lines = [fields for fields in lines if fields]
    header = lines[0]
    counts = header[1:] if len(header) > 1 else lines[1]
    first = 1 if len(header) > 1 else 2
    vertex_count, face_count = int(counts[0]), int(counts[1])
    vertex_lines = lines[first:first + vertex_count]
    face_lines = lines[first + vertex_count:first + vertex_count + face_count]
    if len(vertex_lines) != vertex_count or len(face_lines) != face_count or \
            any(len(fields) < 3 for fields in vertex_lines):
        raise ValueError("%s: records across lines" % path)
    vertices = [tuple(float(c) for c in fields[:3]) for fields in vertex_lines]
    faces = []
    for fields in face_lines:
        count = int(fields[0])
        face = [int(i) for i in fields[1:1 + count]]
        if len(face) != count or any(i < 0 or i >= vertex_count for i in face):
            raise ValueError("%s: records across lines" % path)
        if count >= 3:
            faces.append(face)
    return vertices, faces


def read_off(path):
    """Vertices and faces of an OFF file (colours and normals skipped)."""
    try:
        return _read_off_faces_by_lines(path)
    except (ValueError, IndexError):
        return _read_off_tokens(path)


def read_stl(path):
    """Vertices (welded by exact position) and triangles of an ASCII or
    binary STL file."""
    with open(path, "rb") as source:
        data = source.read()
    corners = []
    if data[:5].lower() == b"solid" and b"facet" in data[:1024]:
        for line in data.decode("ascii", errors="replace").splitlines():
            fields = line.split()
            if fields and fields[0] == "vertex":
                corners.append(tuple(float(c) for c in fields[1:4]))
    else:
        import struct
        count = struct.unpack_from("<I", data, 80)[0]
        for t in range(count):
            values = struct.unpack_from("<12f", data, 84 + 50 * t)
            corners.extend([values[3:6], values[6:9], values[9:12]])
    lookup, vertices, faces = {}, [], []
    for t in range(len(corners) // 3):
        face = []
        for corner in corners[3 * t:3 * t + 3]:
            if corner not in lookup:
                lookup[corner] = len(vertices)
                vertices.append(corner)
            face.append(lookup[corner])
        if len(set(face)) == 3:
            faces.append(face)
    return vertices, faces


def write_obj(path, vertices, faces):
    # The comment names no exporter: the engine reads the file as a plain OBJ.
    with open(path, "w", encoding="ascii") as out:
        out.write("# quality benchmark corpus mesh\n")
        out.write("".join("v %.9g %.9g %.9g\n" % v for v in vertices))
        out.write("".join("f %s\n" % " ".join(str(i + 1) for i in face) for face in faces))


def prepare(mesh, roots, folder, read_obj):
    """The job's input file and the OBJ reference of one corpus mesh (None
    when the reference cannot be made), plus the reference's vertices and
    faces (None for FBX until the output is known). The job reads the
    polygons as they are; the reference has them cut into triangles inside
    each polygon, since the evaluation's fans cover the outside of a
    concave one."""
    source = os.path.join(roots[mesh.source], mesh.path)
    if not os.path.exists(source):
        raise FileNotFoundError(source)
    extension = os.path.splitext(source)[1].lower()
    if extension in (".off", ".stl"):
        vertices, faces = read_off(source) if extension == ".off" else read_stl(source)
        converted = os.path.join(folder, "input.obj")
        write_obj(converted, vertices, faces)
        return (converted,) + triangulated_reference(converted, folder, vertices, faces)
    if extension == ".obj":
        return (source,) + triangulated_reference(source, folder, *read_obj(source))
    exported = os.path.join(folder, "assimp_export.obj")
    assimp = shutil.which("assimp")
    if assimp and not os.path.exists(exported):
        subprocess.run([assimp, "export", source, exported], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return source, (exported if os.path.exists(exported) else None), None


def triangulated_reference(path, folder, vertices, faces):
    """The reference file and mesh: the file itself when it holds only
    triangles, else a copy whose polygons are cut by ear clipping (the
    same border edges and pieces)."""
    if all(len(face) == 3 for face in faces):
        return path, (vertices, faces)
    triangles = [t for face in faces for t in ear_triangles(vertices, face)]
    reference = os.path.join(folder, "reference.obj")
    write_obj(reference, vertices, triangles)
    return reference, (vertices, triangles)


def ear_triangles(vertices, face):
    """Triangles inside one polygon, clipped ear by ear in the plane of its
    Newell normal; a fan where no ear is left (a degenerate polygon)."""
    if len(face) <= 3:
        return [list(face)]
    points = [vertices[i] for i in face]
    normal = [0.0, 0.0, 0.0]
    for k, p in enumerate(points):
        q = points[(k + 1) % len(points)]
        normal[0] += (p[1] - q[1]) * (p[2] + q[2])
        normal[1] += (p[2] - q[2]) * (p[0] + q[0])
        normal[2] += (p[0] - q[0]) * (p[1] + q[1])
    axis = max(range(3), key=lambda k: abs(normal[k]))
    # The two other axes in cyclic order, so that (u, v, axis) is right-handed
    # and a turn counter-clockwise in (u, v) agrees with the normal's sign.
    u, v = (axis + 1) % 3, (axis + 2) % 3
    sign = 1.0 if normal[axis] >= 0 else -1.0
    flat = {i: (p[u], p[v]) for i, p in zip(face, points)}

    def cross(a, b, c):
        return sign * ((flat[b][0] - flat[a][0]) * (flat[c][1] - flat[a][1]) -
                       (flat[b][1] - flat[a][1]) * (flat[c][0] - flat[a][0]))

    def inside(p, a, b, c):
        return cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0

    ring, triangles = list(face), []
    while len(ring) > 3:
        for k in range(len(ring)):
            a, b, c = ring[k - 1], ring[k], ring[(k + 1) % len(ring)]
            if cross(a, b, c) <= 0:
                continue
            others = [p for p in ring if p not in (a, b, c) and flat[p] not in (flat[a], flat[b], flat[c])]
            if any(inside(p, a, b, c) for p in others):
                continue
            triangles.append([a, b, c])
            del ring[k]
            break
        else:
            return triangles + [[ring[0], ring[k], ring[k + 1]] for k in range(1, len(ring) - 1)]
    return triangles + [ring]


def _box(points):
    return [min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)]


def _fitted_scale(output_box, group_box):
    """The uniform scale about the origin that takes a group's box nearest
    the output's, and what is left apart, relative to the output's size."""
    out = output_box[0] + output_box[1]
    group = group_box[0] + group_box[1]
    norm = sum(g * g for g in group)
    scale = sum(o * g for o, g in zip(out, group)) / norm if norm > 0 else 1.0
    size = math.dist(output_box[0], output_box[1]) or 1.0
    return scale, sum(abs(o - scale * g) for o, g in zip(out, group)) / size


def reference_for_output(exported, folder, output_vertices):
    """The group of assimp's export whose box is nearest the output's,
    written as its own OBJ: the FBX job remeshes one mesh of the file.
    assimp applies the file's unit scale factor to the scene and the job
    keeps the file's own units (it writes its FBX back in them), so the
    group is scaled about the origin by the factor that fits the boxes."""
    vertices, groups = read_obj_groups(exported)
    if not groups or not output_vertices:
        return None, None
    output_box = _box(output_vertices)
    fits = [_fitted_scale(output_box, _box([vertices[i] for face in faces for i in face])) for faces in groups]
    best_index = min(range(len(groups)), key=lambda k: fits[k][1])
    best, scale = groups[best_index], fits[best_index][0]
    if abs(scale - 1.0) < 1e-4:
        scale = 1.0
    used = sorted({i for face in best for i in face})
    renumber = {v: k for k, v in enumerate(used)}
    scaled = [tuple(scale * c for c in vertices[i]) for i in used]
    faces = [[renumber[i] for i in face] for face in best]
    path = os.path.join(folder, "reference.obj")
    write_obj(path, scaled, faces)
    return path, (scaled, faces)


# ---- measures ----

class _UnionFind:
    def __init__(self):
        self.parent = {}

    def root(self, x):
        parent = self.parent
        while parent.setdefault(x, x) != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    def join(self, a, b):
        self.parent[self.root(a)] = self.root(b)


def _edge_key(a, b):
    return (a, b) if a < b else (b, a)


def _face_edges(face):
    return [_edge_key(a, face[(k + 1) % len(face)]) for k, a in enumerate(face)]


def _piece_of_faces(faces):
    """The piece (a representative face) of every face, pieces joined
    through shared edges."""
    pieces_found = _UnionFind()
    first_face = {}
    for f, face in enumerate(faces):
        pieces_found.root(f)
        for key in _face_edges(face):
            other = first_face.setdefault(key, f)
            if other != f:
                pieces_found.join(f, other)
    return [pieces_found.root(f) for f in range(len(faces))]


def pieces(faces):
    """Connected pieces of faces joined through shared edges."""
    return len(set(_piece_of_faces(faces)))


def _border_loops(faces, piece):
    """The border edges (used by one face side) grouped into loops: per
    loop its piece and its edges, each as its face runs it. Loops are taken
    within each piece, so the borders of two pieces that touch at a vertex
    stay two loops."""
    uses = {}
    for face in faces:
        for key in _face_edges(face):
            uses[key] = uses.get(key, 0) + 1
    border_piece = {}
    for f, face in enumerate(faces):
        for k, a in enumerate(face):
            b = face[(k + 1) % len(face)]
            if uses[_edge_key(a, b)] == 1:
                border_piece[(a, b)] = piece[f]
    loops_found = _UnionFind()
    for (a, b), p in border_piece.items():
        loops_found.join((p, a), (p, b))
    loops = {}
    for (a, b), p in border_piece.items():
        loops.setdefault(loops_found.root((p, a)), (p, []))[1].append((a, b))
    return list(loops.values())


def _weld_slits(vertices, faces):
    """The faces with every slit welded: a border loop whose edges pair up
    on the same positions (a seam whose two sides carry their own vertices)
    encloses nothing, and the engine's clean-up welds it."""
    rename = {}
    for _, loop in _border_loops(faces, _piece_of_faces(faces)):
        position_edges = {}
        for a, b in loop:
            key = _edge_key(tuple(vertices[a]), tuple(vertices[b]))
            position_edges[key] = position_edges.get(key, 0) + 1
        if any(key[0] == key[1] or count % 2 for key, count in position_edges.items()):
            continue
        first = {}
        for v in sorted({v for edge in loop for v in edge}):
            rename[v] = first.setdefault(tuple(vertices[v]), v)
    if not rename:
        return faces
    welded = [[rename.get(v, v) for v in face] for face in faces]
    return [face for face in welded if len(set(face)) == len(face)]


def _loop_area(vertices, loop):
    """Half the length of the loop's vector area: the area of the face that
    would fill it."""
    total = [0.0, 0.0, 0.0]
    for a, b in loop:
        p, q = vertices[a], vertices[b]
        total[0] += p[1] * q[2] - p[2] * q[1]
        total[1] += p[2] * q[0] - p[0] * q[2]
        total[2] += p[0] * q[1] - p[1] * q[0]
    return 0.5 * math.sqrt(sum(c * c for c in total))


def _fan_count(faces, piece):
    """Per piece the number of vertex fans: at every vertex, its faces of
    that piece joined through the edges around the vertex. A vertex where
    two cones of faces touch (a pinch) counts once per cone, as the engine
    splits it, and a vertex of two pieces counts in each of them."""
    fans = _UnionFind()
    for f, face in enumerate(faces):
        for k, v in enumerate(face):
            fans.root((v, f))
            for w in (face[k - 1], face[(k + 1) % len(face)]):
                fans.join((v, f), ("edge", v, w))
    roots = set()
    for f, face in enumerate(faces):
        for v in face:
            roots.add((piece[f], fans.root((v, f))))
    counts = {}
    for p, _ in roots:
        counts[p] = counts.get(p, 0) + 1
    return counts


def piece_topology(vertices, faces, cell=0.0):
    """Per piece (faces joined through edges) its genus, its border loops
    and those of them below a grid of that cell size (perimeter under one
    cell, or area under a fiftieth of a cell: the engine's clean-up closes
    such holes), sorted, after the slits are welded. The genus counts a
    pinched vertex once per fan; a hole below the grid counts towards it as
    an open hole does. Faces that repeat a vertex bound nothing and are left
    out (the degenerate-face count tells of them)."""
    faces = _weld_slits(vertices, [face for face in faces if len(set(face)) == len(face)])
    piece = _piece_of_faces(faces)
    fans = _fan_count(faces, piece)
    counts = {}
    for f, face in enumerate(faces):
        entry = counts.setdefault(piece[f], [set(), 0, 0, 0])
        entry[0].update(_face_edges(face))
        entry[1] += 1
    for owner, loop in _border_loops(faces, piece):
        perimeter = sum(math.dist(vertices[p], vertices[q]) for p, q in loop)
        below_grid = perimeter < cell or _loop_area(vertices, loop) < cell * cell / 50.0
        counts[owner][2] += 1
        counts[owner][3] += 1 if below_grid else 0
    result = []
    for owner, (edges, face_count, loops, small_loops) in counts.items():
        euler = fans[owner] - len(edges) + face_count
        result.append(((2 - loops - euler) // 2, loops, small_loops))
    return sorted(result)


def topology_matches(output, reference):
    """The output keeps the reference's pieces with their genus, and each
    piece's loops, a loop below the grid kept or closed. Pieces are matched
    in order of genus and loops."""
    if len(output) != len(reference):
        return False
    for (genus, loops, _), (genus_in, loops_in, small_in) in zip(output, sorted(reference)):
        if genus != genus_in or not loops_in - small_in <= loops <= loops_in:
            return False
    return True


def flipped_faces(out_vertices, out_faces, ref_vertices, ref_faces):
    """Output faces whose normal points against the nearest input
    triangle's (cosine below -0.5)."""
    import numpy as np

    if not out_faces or not ref_faces:
        return 0
    ref_points = np.asarray(ref_vertices, dtype=np.float64)
    triangles = np.asarray([(face[0], face[k], face[k + 1]) for face in ref_faces
                            for k in range(1, len(face) - 1)], dtype=np.int64)
    a, b, c = (ref_points[triangles[:, k]] for k in range(3))
    ref_normals = np.cross(b - a, c - a)
    lengths = np.linalg.norm(ref_normals, axis=1)
    keep = lengths > 0
    a, b, c, ref_normals = a[keep], b[keep], c[keep], ref_normals[keep] / lengths[keep, None]
    if not len(a):
        return 0
    out_points = np.asarray(out_vertices, dtype=np.float64)
    centres, normals = [], []
    for face in out_faces:
        p = out_points[face]
        normal = np.zeros(3)
        for k in range(1, len(face) - 1):
            normal += np.cross(p[k] - p[0], p[k + 1] - p[0])
        centres.append(p.mean(axis=0))
        normals.append(normal)
    centres = np.asarray(centres)
    normals = np.asarray(normals)
    norms = np.linalg.norm(normals, axis=1)
    valid = norms > 0
    normals[valid] /= norms[valid, None]
    chosen = _nearest_triangles(centres, a, b, c)
    cosine = (normals * ref_normals[chosen]).sum(axis=1)
    return int(((cosine < FLIPPED_COSINE) & valid).sum())


def _nearest_triangles(points, a, b, c):
    """The index of the triangle nearest each point, exactly: the triangles
    whose centroid is among the 8 nearest give a bound, and every triangle
    whose centroid lies within that bound plus its own reach (the distance
    from its centroid to its farthest corner) is measured. Long triangles
    (CAD meshes) reach far past centroids nearer to the point, often on the
    other side of a thin wall; their reach is taken one by one, the short
    ones' under one radius."""
    import numpy as np
    from scipy.spatial import cKDTree

    centroids = (a + b + c) / 3.0
    reach = np.sqrt(np.max([((corner - centroids) ** 2).sum(axis=1) for corner in (a, b, c)], axis=0))
    tree = cKDTree(centroids)
    neighbours = min(8, len(a))
    _, candidates = tree.query(points, k=neighbours)
    candidates = candidates.reshape(len(points), neighbours)
    best = np.full(len(points), np.inf)
    chosen = candidates[:, 0].copy()

    def measure(rows, triangles):
        # No point of a triangle lies nearer than its centroid less its reach.
        lower = np.sqrt(((points[rows] - centroids[triangles]) ** 2).sum(axis=1)) - reach[triangles]
        near = lower <= np.sqrt(best[rows])
        rows, triangles = rows[near], triangles[near]
        d = _point_triangle_distance2(points[rows], a[triangles], b[triangles], c[triangles])
        order = np.lexsort((d, rows))
        rows, triangles, d = rows[order], triangles[order], d[order]
        first = np.ones(len(rows), dtype=bool)
        first[1:] = rows[1:] != rows[:-1]
        rows, triangles, d = rows[first], triangles[first], d[first]
        closer = d < best[rows]
        best[rows[closer]] = d[closer]
        chosen[rows[closer]] = triangles[closer]

    measure(np.repeat(np.arange(len(points)), neighbours), candidates.ravel())
    short_reach = 4.0 * float(np.median(reach))
    long_ones = np.nonzero(reach > short_reach)[0]
    short_tree = cKDTree(centroids[reach <= short_reach]) if len(long_ones) < len(a) else None
    short_index = np.nonzero(reach <= short_reach)[0]
    step = max(1, 4000000 // max(1, len(long_ones)))
    for start in range(0, len(points), step):
        rows = np.arange(start, min(len(points), start + step))
        if len(long_ones):
            measure(np.repeat(rows, len(long_ones)), np.tile(long_ones, len(rows)))
        if short_tree is not None:
            found = short_tree.query_ball_point(points[rows], np.sqrt(best[rows]) + short_reach)
            counts = np.fromiter((len(f) for f in found), dtype=np.int64, count=len(rows))
            if counts.sum():
                flat = np.fromiter((i for f in found for i in f), dtype=np.int64, count=int(counts.sum()))
                measure(np.repeat(rows, counts), short_index[flat])
    return chosen


def _point_triangle_distance2(p, a, b, c):
    """Squared distances from points p to triangles (a, b, c), row by row:
    the least of the distances to the three edges and, when the projection
    falls inside, to the plane."""
    import numpy as np

    def segment(p, s, e):
        d = e - s
        length2 = (d * d).sum(axis=1)
        t = np.where(length2 > 0, ((p - s) * d).sum(axis=1) / np.where(length2 > 0, length2, 1.0), 0.0)
        t = np.clip(t, 0.0, 1.0)
        w = p - (s + t[:, None] * d)
        return (w * w).sum(axis=1)

    best = np.minimum(np.minimum(segment(p, a, b), segment(p, b, c)), segment(p, c, a))
    ab, ac, ap = b - a, c - a, p - a
    n = np.cross(ab, ac)
    n2 = (n * n).sum(axis=1)
    ok = n2 > 0
    inside = ok.copy()
    for s, e in ((a, b), (b, c), (c, a)):
        inside &= (np.cross(e - s, p - s) * n).sum(axis=1) >= 0
    plane = np.where(ok, (ap * n).sum(axis=1) ** 2 / np.where(ok, n2, 1.0), np.inf)
    return np.where(inside, np.minimum(best, plane), best)


# ---- the summary ----

def percentile(values, share):
    values = sorted(v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v)))
    if not values:
        return None
    position = share * (len(values) - 1)
    low = int(math.floor(position))
    high = min(low + 1, len(values) - 1)
    return values[low] + (values[high] - values[low]) * (position - low)
