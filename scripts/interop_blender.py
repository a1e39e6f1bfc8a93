# The Blender round trip of scripts/interop-fbx, run inside Blender:
#   blender -b --factory-startup --python scripts/interop_blender.py -- LOFTAN WORK [UNSHADED_FBX]
# For every scene of tests/data/blender/blender_scenes.py and every pair of
# formats (FBX and OBJ in, FBX and OBJ out): Blender exports the scene as its
# users do, the engine's job (LOFTAN -s settings) remeshes it, Blender
# imports the result, and the result is compared with what went in: the
# remeshed object's name, its world bounding box, its faces (quads), its
# materials and its shading: the faces' smooth flags, how they look once
# Blender has shaded them (flat or smooth), the length of their creases
# (sharp edges, auto smooth) and where they lie (the shares of the input's
# creases that the result loses and of the result's that it adds), the
# edges marked sharp and whether the result has custom normals, and for the
# painted scene its vertex colours. Prints one markdown table; exits with 1
# when a row fails. The job is started with an argument vector, never a
# shell.
#
# A second table takes files whose FBX output must open whatever they
# carried (a rig with weights and animation, animated shape keys, an ASCII
# file with an embedded image, several meshes with a camera and a light; the
# committed fixtures of tests/data/blender and, when installed, assimp's
# test models): each goes through the job to FBX and to OBJ, Blender and
# assimp read the output, and the row gives what each found and what the
# job's user log said of the input and the output.
#
# A third table takes boxes whose files carry no shading (an OBJ without "s"
# lines, and UNSHADED_FBX, an FBX without normals or smoothing, when given):
# Blender must shade each result as it shaded its input.
#
# A fourth table takes the places an output may be asked for and inputs that
# are no mesh file: an OBJ and an FBX output into a folder that does not
# exist (made, the file read by Blender), outputs that cannot be written (a
# place under /proc, a folder under a file: 103 at once, nothing left, the
# file and the reason on the progress file's second line), an output that is
# the input through a link (101, the input as it was), an empty FBX file and
# a folder as the input (101, said so).
import math
import os
import shutil
import subprocess
import sys
import time

import bpy

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "data", "blender"))
sys.dont_write_bytecode = True
import blender_scenes as scenes  # noqa: E402

TARGET_QUADS = 400
JOB_TIMEOUT_S = 600
# The largest move of a bounding-box side, as a share of the diagonal.
BOX_TOLERANCE = 0.03
# The scenes whose materials the run follows.
MATERIAL_SCENES = {"crate", "one_material_box"}
# The scenes whose vertex colours the run keeps, and the largest mean
# difference of a channel from the paint where the result's vertex lies.
COLOUR_SCENES = {"painted_sphere"}
COLOUR_TOLERANCE = 0.06


def mesh_objects():
    return sorted((o for o in bpy.data.objects if o.type == 'MESH'), key=lambda o: o.name)


def world_box(objects):
    points = [o.matrix_world @ v.co for o in objects for v in o.data.vertices]
    return [min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)]


# Normals closer than about one degree are one normal.
SAME_NORMAL_DOT = 0.9998
# The largest change of the creases' length, as a share of it (a border
# between smooth and flat faces that the result does not follow zigzags
# along its faces, up to about 1.4 times as long), and the length that
# counts as none, as a share of the box's diagonal.
CREASE_TOLERANCE = 0.5
NO_CREASE = 0.01
# Where the creases lie: the largest share of the input's crease length that
# the result loses (no result crease within NO_CREASE of the diagonal), and
# of the result's that it adds where the input has none.
CREASE_PLACE_TOLERANCE = 0.2
CREASE_SAMPLES = 4


def shading_look(objects):
    """How the faces look once Blender has shaded them (its split normals):
    the share of the area that looks flat (every corner's normal the face's),
    and the creases (edges whose two faces' normals differ at an end) that do
    not lie between two flat-looking faces: their length and their ends."""
    area = flat = 0.0
    creases = []
    for o in objects:
        mesh = o.data
        mesh.calc_normals_split()
        corner_normal = {}
        looks_flat = []
        # A face without area has no normal of its own to look flat by.
        tiny = 1e-6 * sum(p.area for p in mesh.polygons) / max(1, len(mesh.polygons))
        for polygon in mesh.polygons:
            corners = [mesh.loops[i] for i in polygon.loop_indices]
            looks_flat.append(polygon.area < tiny or
                              all(c.normal.dot(polygon.normal) >= SAME_NORMAL_DOT for c in corners))
            for c in corners:
                corner_normal[(polygon.index, c.vertex_index)] = c.normal.copy()
        area += sum(p.area for p in mesh.polygons)
        flat += sum(p.area for p in mesh.polygons if looks_flat[p.index])
        sides = {}
        for polygon in mesh.polygons:
            for key in polygon.edge_keys:
                sides.setdefault(key, []).append(polygon.index)
        for key, polygons in sides.items():
            if len(polygons) != 2 or all(looks_flat[p] for p in polygons):
                continue
            a, b = polygons
            if any(corner_normal[(a, v)].dot(corner_normal[(b, v)]) < SAME_NORMAL_DOT for v in key):
                creases.append(tuple(o.matrix_world @ mesh.vertices[v].co for v in key))
    return flat / area if area > 0 else 0.0, creases


def colour_error(objects):
    """The mean difference of the red and blue channels of the objects'
    first colour attribute from the paint of painted_sphere at each
    vertex's height; None when they carry no colour."""
    total = count = 0.0
    for o in objects:
        attributes = o.data.color_attributes
        if not attributes:
            return None
        paint = attributes[0]
        loops = paint.domain == 'CORNER'
        for i, value in enumerate(paint.data):
            vertex = o.data.loops[i].vertex_index if loops else i
            expected = scenes.painted_colour((o.matrix_world @ o.data.vertices[vertex].co).z)
            total += abs(value.color[0] - expected[0]) + abs(value.color[2] - expected[2])
            count += 2
    return total / count if count else None


def distance_to_segment(p, a, b):
    ab = b - a
    t = 0.0 if ab.length_squared == 0.0 else max(0.0, min(1.0, (p - a).dot(ab) / ab.length_squared))
    return (a + ab * t - p).length


def share_away(creases, others, reach):
    """The share of the creases' length that lies farther than reach from
    every one of the others (sampled at four points of each crease)."""
    total = away = 0.0
    for a, b in creases:
        length = (b - a).length
        total += length
        for k in range(CREASE_SAMPLES):
            p = a + (b - a) * ((k + 0.5) / CREASE_SAMPLES)
            if all(distance_to_segment(p, c, d) > reach for c, d in others):
                away += length / CREASE_SAMPLES
    return away / total if total > 0 else 0.0


def describe(objects):
    polygons = [p for o in objects for p in o.data.polygons]
    flat_look, creases = shading_look(objects)
    materials = sorted({o.material_slots[p.material_index].material.name
                        for o in objects for p in o.data.polygons
                        if o.material_slots and o.material_slots[p.material_index].material})
    return {
        "box": world_box(objects),
        "faces": len(polygons),
        "quads": sum(1 for p in polygons if len(p.vertices) == 4),
        "smooth": sum(p.area for p in polygons if p.use_smooth) / max(1e-30, sum(p.area for p in polygons)),
        "flat look": flat_look,
        "creases": sum((b - a).length for a, b in creases),
        "crease segments": creases,
        "sharp": sum(1 for o in objects for e in o.data.edges if e.use_edge_sharp),
        "custom normals": any(o.data.has_custom_normals for o in objects),
        "materials": materials,
    }


def export(path, kind):
    if kind == "fbx":
        # As Blender's users export: its default smoothing, normals only.
        scenes.export_fbx(path, 'OFF')
    else:
        scenes.export_obj(path, materials=True, colours=True)


def import_file(path):
    scenes.reset()
    if path.endswith(".fbx"):
        bpy.ops.import_scene.fbx(filepath=path)
    else:
        bpy.ops.wm.obj_import(filepath=path)


def try_import(path):
    """The error Blender's importer raised, or None."""
    try:
        import_file(path)
    except Exception as error:  # the importer's own failures (TypeError, assertions)
        return str(error).strip().splitlines()[-1][:80]
    return None


def run_job(loftan, work, name, source, output, scene, materials=False):
    settings = os.path.join(work, name + "_job.txt")
    lines = ["FileIn=" + source, "FileOut=" + output, "ProgressFile=" + os.path.join(work, name + "_progress.txt"),
             "TargetQuadCount=%d" % TARGET_QUADS]
    if materials or scene in MATERIAL_SCENES:
        lines.append("UseMaterialIds=TRUE")
    if scene in COLOUR_SCENES:
        lines.append("KeepVertexColors=TRUE")
    with open(settings, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    try:
        return subprocess.run([loftan, "-s", settings], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=JOB_TIMEOUT_S).returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def box_error(a, b):
    diagonal = math.dist(a[0], a[1])
    moves = [abs(a[i][k] - b[i][k]) for i in range(2) for k in range(3)]
    return max(moves) / diagonal if diagonal > 0 else math.inf


def shading_word(smooth):
    return "smooth" if smooth > 0.99 else ("flat" if smooth < 0.01 else "mixed %.0f%%" % (100 * smooth))


def look_word(flat):
    return shading_word(1.0 - flat)


def creases_match(before, after, diagonal):
    """The creases keep their length; none stay none (no sharp edge made up
    on a smooth input)."""
    if before < NO_CREASE * diagonal:
        return after < NO_CREASE * diagonal
    return abs(after - before) <= CREASE_TOLERANCE * before


def round_trip(loftan, work, scene, source_kind, output_kind):
    name = "%s_%s_to_%s" % (scene, source_kind, output_kind)
    scenes.build(scene)
    inputs = mesh_objects()
    source = os.path.join(work, "%s_in.%s" % (name, source_kind))
    export(source, source_kind)
    # The job remeshes an FBX file's first mesh and an OBJ file's every
    # object as one mesh, named after its one object or the file.
    remeshed = inputs[:1] if source_kind == "fbx" else inputs
    stem = remeshed[0].name if len(remeshed) == 1 else os.path.splitext(os.path.basename(source))[0]
    expected_name = "Retopo_" + stem
    before = describe(remeshed)
    others = sorted(o.name for o in inputs[1:]) if source_kind == "fbx" and output_kind == "fbx" else []

    output = os.path.join(work, "%s_out.%s" % (name, output_kind))
    code = run_job(loftan, work, name, source, output, scene)
    row = {"scene": scene, "formats": "%s > %s" % (source_kind, output_kind), "code": str(code)}
    if code != 0 or not os.path.exists(output):
        row["verdict"] = "FAIL"
        return row
    error = try_import(output)
    if error:
        row["verdict"] = "FAIL (Blender: %s)" % error
        return row
    results = mesh_objects()
    found = [o for o in results if o.name == expected_name]
    names = sorted(o.name for o in results)
    row["objects"] = ", ".join(names)
    expected_names = sorted([expected_name] + others)
    failures = []
    if names != expected_names:
        failures.append("names")
    if not found:
        row["verdict"] = "FAIL (names)"
        return row
    after = describe(found)
    error = box_error(before["box"], after["box"])
    row["box error % diag"] = "%.2f" % (100 * error)
    row["quads"] = "%d / %d" % (after["quads"], after["faces"])
    row["materials in > out"] = "%s > %s" % (",".join(before["materials"]) or "-", ",".join(after["materials"]) or "-")
    row["shading in > out"] = "%s > %s" % (shading_word(before["smooth"]), shading_word(after["smooth"]))
    row["look in > out"] = "%s > %s" % (look_word(before["flat look"]), look_word(after["flat look"]))
    row["creases in > out"] = "%.2f > %.2f" % (before["creases"], after["creases"])
    reach = NO_CREASE * math.dist(*before["box"])
    lost = share_away(before["crease segments"], after["crease segments"], reach)
    added = share_away(after["crease segments"], before["crease segments"], reach)
    row["creases lost, added"] = "%.0f%%, %.0f%%" % (100 * lost, 100 * added)
    row["sharp, normals out"] = "%d, %s" % (after["sharp"], "custom" if after["custom normals"] else "none")
    if error > BOX_TOLERANCE:
        failures.append("size")
    if after["quads"] != after["faces"]:
        failures.append("faces")
    if scene in MATERIAL_SCENES and before["materials"] != after["materials"]:
        failures.append("materials")
    if scene in COLOUR_SCENES:
        error = colour_error(found)
        row["colour error"] = "none" if error is None else "%.3f" % error
        if error is None or error > COLOUR_TOLERANCE:
            failures.append("colours")
    if look_word(before["flat look"]) != look_word(after["flat look"]) and \
            abs(before["flat look"] - after["flat look"]) > 0.1:
        failures.append("shading")
    if not creases_match(before["creases"], after["creases"], math.dist(*before["box"])) or \
            lost > CREASE_PLACE_TOLERANCE or added > CREASE_PLACE_TOLERANCE:
        failures.append("creases")
    row["verdict"] = "ok" if not failures else "FAIL (%s)" % ", ".join(failures)
    return row


# The files of the second table: (label, path) of the inputs that exist.
def carried_inputs():
    blender = os.path.join(REPO, "tests", "data", "blender")
    assimp = "/usr/share/assimp/models/FBX"
    candidates = [("Blender rig", os.path.join(blender, "rigged_face.fbx")),
                  ("Blender shape keys", os.path.join(blender, "shape_keys_face.fbx")),
                  ("ASCII, embedded image", os.path.join(blender, "ascii_media.fbx")),
                  ("Blender, 3 meshes", os.path.join(blender, "three_tori_flat_face.fbx")),
                  ("assimp huesitos (rig)", os.path.join(assimp, "huesitos.fbx")),
                  ("assimp animation_with_skeleton", os.path.join(assimp, "animation_with_skeleton.fbx")),
                  ("assimp spider (19 meshes)", os.path.join(assimp, "spider.fbx")),
                  ("assimp ASCII box, embedded image",
                   os.path.join(assimp, "embedded_ascii", "box_embedded_texture_fragmented.fbx"))]
    return [(label, path) for label, path in candidates if os.path.exists(path)]


def log_lines(loftan, starts=("FBX input", "FBX output", "OBJ output")):
    """The job's user-log lines that start with one of the texts (by default
    those about the FBX input and output and the OBJ output)."""
    path = os.path.join(os.path.dirname(loftan), "_UserLog_Remesher.txt")
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            lines = [line.split(": ", 1)[-1].strip() for line in log]
    except OSError:
        return []
    return [line for line in lines if line.startswith(starts)]


def blender_says(path):
    error = try_import(path)
    if error:
        return "FAIL: " + error, False
    meshes = mesh_objects()
    keys = sum(len(o.data.shape_keys.key_blocks) for o in meshes if o.data.shape_keys)
    rigs = sum(1 for o in bpy.data.objects if o.type == 'ARMATURE')
    packed = [i for i in bpy.data.images if i.packed_file]
    # An embedded image Blender cannot decode comes back 0 by 0.
    decoded = sum(1 for i in packed if i.size[0] > 0)
    others = sum(1 for o in bpy.data.objects if o.type in ('CAMERA', 'LIGHT'))
    return ("%d meshes, %d shape keys, %d rigs, %d actions, %d embedded images (%d decoded), %d cameras/lights"
            % (len(meshes), keys, rigs, len(bpy.data.actions), len(packed), decoded, others)), decoded == len(packed)


def assimp_says(path):
    if not shutil.which("assimp"):
        return "-", True
    try:
        run = subprocess.run(["assimp", "info", path, "-l"], capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return "FAIL: timeout", False
    text = run.stdout + run.stderr
    fields = {}
    for line in text.splitlines():
        for key in ("Meshes", "Animations", "Textures (embed.)", "Bones"):
            if line.startswith(key + ":"):
                fields.setdefault(key, line.split(":", 1)[1].strip())
    # The parser's and the document's complaints are about the file; the
    # converter's (no UVs for tangents...) are about what it holds.
    parse_errors = [line for line in text.splitlines() if "FBX-Parser" in line or "FBX-DOM" in line]
    ok = run.returncode == 0 and "Meshes" in fields and not parse_errors
    said = ", ".join("%s %s" % (k.split(" ")[0].lower(), v) for k, v in fields.items())
    return (said if ok else "FAIL: " + (parse_errors[0] if parse_errors else "not read")), ok


def carried_row(loftan, work, index, label, source, output_kind):
    name = "carried%d" % index
    output = os.path.join(work, "%s_out.%s" % (name, output_kind))
    code = run_job(loftan, work, name, source, output, None)
    row = {"input": label, "formats": "fbx > " + output_kind, "code": str(code)}
    row["log"] = "; ".join(log_lines(loftan)) or "-"
    if code != 0 or not os.path.exists(output):
        row["verdict"] = "FAIL"
        return row
    row["Blender"], blender_ok = blender_says(output)
    row["assimp"], assimp_ok = assimp_says(output) if output_kind == "fbx" else ("-", True)
    row["verdict"] = "ok" if blender_ok and assimp_ok else "FAIL"
    return row


# A box as a file that carries no shading: an OBJ without "s" lines or
# normals (Blender shows it flat); the FBX one, without normals or smoothing
# (Blender shades it smooth), is written by the io test program.
UNSHADED_OBJ = ("v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n")


def unshaded_rows(loftan, work, fbx_box):
    """Each box without shading, through the job to FBX and to OBJ: Blender
    must shade the result as it shaded the input (its faces' smooth flags:
    the finer result's flat sides look flat inside however they are
    shaded, so the look is shown but not compared)."""
    obj_box = os.path.join(work, "unshaded_box.obj")
    with open(obj_box, "w", encoding="utf-8") as out:
        out.write(UNSHADED_OBJ)
    rows = []
    for source in (obj_box, fbx_box):
        if not source or not os.path.exists(source):
            continue
        source_kind = source.rsplit(".", 1)[1]
        import_file(source)
        before = describe(mesh_objects())
        for output_kind in ("fbx", "obj"):
            name = "unshaded_%s_to_%s" % (source_kind, output_kind)
            output = os.path.join(work, "%s_out.%s" % (name, output_kind))
            code = run_job(loftan, work, name, source, output, None)
            row = {"input": "box without shading", "formats": "%s > %s" % (source_kind, output_kind),
                   "code": str(code)}
            error = try_import(output) if code == 0 and os.path.exists(output) else "no output"
            if error:
                row["verdict"] = "FAIL (%s)" % error
                rows.append(row)
                continue
            after = describe(mesh_objects())
            row["shading in > out"] = "%s > %s" % (shading_word(before["smooth"]), shading_word(after["smooth"]))
            row["look in > out"] = "%s > %s" % (look_word(before["flat look"]), look_word(after["flat look"]))
            same = shading_word(before["smooth"]) == shading_word(after["smooth"])
            row["verdict"] = "ok" if same else "FAIL (shading)"
            rows.append(row)
    return rows


def print_table(columns, rows):
    print("| " + " | ".join(columns) + " |")
    print("|" + "|".join("---" for _ in columns) + "|")
    for row in rows:
        print("| " + " | ".join(row.get(c, "-").replace("|", "/") for c in columns) + " |")


def first_error(loftan):
    """The job's first user-log line that tells what went wrong."""
    said = log_lines(loftan, ("ERROR", "Unknown file format", "FBX file"))
    return said[0] if said else "-"


def second_line(work, name):
    try:
        with open(os.path.join(work, name + "_progress.txt"), encoding="utf-8", errors="replace") as progress:
            lines = progress.read().split("\n")
    except OSError:
        return ""
    return lines[1] if len(lines) > 1 else ""


def place_row(loftan, work, index, case):
    label, source, output, code_wanted, said, readable = case
    name = "place%d" % index
    before = sorted(os.listdir(work))
    started = time.monotonic()
    code = run_job(loftan, work, name, source, output, None, materials=True)
    elapsed = time.monotonic() - started
    made = [f for f in sorted(os.listdir(work)) if f not in before and not f.startswith(name)]
    row = {"case": label, "code": str(code), "time s": "%.3f" % elapsed, "log": first_error(loftan)}
    row["left behind"] = ", ".join(made) if made else "nothing"
    ok = code == code_wanted and (said is None or said in row["log"])
    if code_wanted == 103:
        # Refused before the remesh, with the file and the reason on the
        # progress file's second line; nothing made.
        ok = ok and output in second_line(work, name) and not made
    if readable:
        row["Blender"], blender_ok = ("read", True) if try_import(output) is None else ("FAIL: not read", False)
        ok = ok and blender_ok and os.path.exists(output)
    row["verdict"] = "ok" if ok else "FAIL"
    return row


def place_cases(work):
    blender = os.path.join(REPO, "tests", "data", "blender")
    obj = os.path.join(work, "crate.obj")
    shutil.copy(os.path.join(blender, "crate.obj"), obj)
    shutil.copy(os.path.join(blender, "crate.mtl"), os.path.join(work, "crate.mtl"))
    fbx = os.path.join(work, "crate_face.fbx")
    shutil.copy(os.path.join(blender, "crate_face.fbx"), fbx)
    with open(os.path.join(work, "blocker"), "w") as out:
        out.write("a file where a folder is asked for\n")
    os.symlink(obj, os.path.join(work, "link.obj"))
    open(os.path.join(work, "empty.fbx"), "w").close()
    os.mkdir(os.path.join(work, "scans"))
    return [("OBJ into a missing folder", obj, os.path.join(work, "new_obj", "deeper", "out.obj"), 0, None, True),
            ("FBX into a missing folder", fbx, os.path.join(work, "new_fbx", "deeper", "out.fbx"), 0, None, True),
            ("OBJ under /proc", obj, "/proc/loftan-interop.obj", 103, "cannot write", False),
            ("FBX under a file", fbx, os.path.join(work, "blocker", "out.fbx"), 103, "Not a directory", False),
            ("output is the input (link)", obj, os.path.join(work, "link.obj"), 101, "is the input file", False),
            ("empty FBX input", os.path.join(work, "empty.fbx"), os.path.join(work, "e.obj"), 101,
             "the file is empty", False),
            ("folder as input", os.path.join(work, "scans"), os.path.join(work, "f.obj"), 101, "is a folder", False)]


COLUMNS = ["scene", "formats", "code", "objects", "box error % diag", "quads", "materials in > out",
           "shading in > out", "look in > out", "creases in > out", "creases lost, added", "sharp, normals out",
           "colour error", "verdict"]
CARRIED_COLUMNS = ["input", "formats", "code", "Blender", "assimp", "log", "verdict"]
UNSHADED_COLUMNS = ["input", "formats", "code", "shading in > out", "look in > out", "verdict"]
PLACE_COLUMNS = ["case", "code", "time s", "left behind", "Blender", "log", "verdict"]


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    loftan, work = args[:2]
    unshaded_fbx = args[2] if len(args) > 2 else None
    rows = []
    for scene in scenes.SCENES:
        for source_kind in ("fbx", "obj"):
            for output_kind in ("fbx", "obj"):
                rows.append(round_trip(loftan, work, scene, source_kind, output_kind))
    print_table(COLUMNS, rows)
    print()
    carried = []
    for index, (label, path) in enumerate(carried_inputs()):
        for kind in ("fbx", "obj"):
            carried.append(carried_row(loftan, work, 2 * index + (kind == "obj"), label, path, kind))
    print_table(CARRIED_COLUMNS, carried)
    print()
    unshaded = unshaded_rows(loftan, work, unshaded_fbx)
    print_table(UNSHADED_COLUMNS, unshaded)
    print()
    places_work = os.path.join(work, "places")
    os.mkdir(places_work)
    places = [place_row(loftan, places_work, i, case) for i, case in enumerate(place_cases(places_work))]
    print_table(PLACE_COLUMNS, places)
    crate = os.path.join(REPO, "tests", "data", "blender", "crate.obj")
    if open(os.path.join(places_work, "crate.obj"), "rb").read() != open(crate, "rb").read():
        places.append({"verdict": "FAIL"})
        print("interop: the input behind the link was changed")
    every = rows + carried + unshaded + places
    failed = [r for r in every if r["verdict"] != "ok"]
    print("round trip: %d of %d rows ok" % (len(every) - len(failed), len(every)))
    sys.exit(1 if failed else 0)


main()
