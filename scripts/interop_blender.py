# The Blender round trip of scripts/interop-fbx, run inside Blender:
#   blender -b --factory-startup --python scripts/interop_blender.py -- LOFTAN WORK
# For every scene of tests/data/blender/blender_scenes.py and every pair of
# formats (FBX and OBJ in, FBX and OBJ out): Blender exports the scene as its
# users do, the engine's job (LOFTAN -s settings) remeshes it, Blender
# imports the result, and the result is compared with what went in: the
# remeshed object's name, its world bounding box, its faces (quads), its
# materials and its shading. Prints one markdown table; exits with 1 when a
# row fails. The job is started with an argument vector, never a shell.
import math
import os
import subprocess
import sys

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
MATERIAL_SCENES = {"crate"}


def mesh_objects():
    return sorted((o for o in bpy.data.objects if o.type == 'MESH'), key=lambda o: o.name)


def world_box(objects):
    points = [o.matrix_world @ v.co for o in objects for v in o.data.vertices]
    return [min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)]


def describe(objects):
    polygons = [p for o in objects for p in o.data.polygons]
    materials = sorted({o.material_slots[p.material_index].material.name
                        for o in objects for p in o.data.polygons
                        if o.material_slots and o.material_slots[p.material_index].material})
    return {
        "box": world_box(objects),
        "faces": len(polygons),
        "quads": sum(1 for p in polygons if len(p.vertices) == 4),
        "smooth": sum(1 for p in polygons if p.use_smooth) / max(1, len(polygons)),
        "materials": materials,
    }


def export(path, kind):
    if kind == "fbx":
        scenes.export_fbx(path)
    else:
        scenes.export_obj(path, materials=True)


def import_file(path):
    scenes.reset()
    if path.endswith(".fbx"):
        bpy.ops.import_scene.fbx(filepath=path)
    else:
        bpy.ops.wm.obj_import(filepath=path)


def run_job(loftan, work, name, source, output, scene):
    settings = os.path.join(work, name + "_job.txt")
    lines = ["FileIn=" + source, "FileOut=" + output, "ProgressFile=" + os.path.join(work, name + "_progress.txt"),
             "TargetQuadCount=%d" % TARGET_QUADS]
    if scene in MATERIAL_SCENES:
        lines.append("UseMaterialIds=TRUE")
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
    import_file(output)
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
    if error > BOX_TOLERANCE:
        failures.append("size")
    if after["quads"] != after["faces"]:
        failures.append("faces")
    if scene in MATERIAL_SCENES and before["materials"] != after["materials"]:
        failures.append("materials")
    if shading_word(before["smooth"]) != shading_word(after["smooth"]):
        failures.append("shading")
    row["verdict"] = "ok" if not failures else "FAIL (%s)" % ", ".join(failures)
    return row


COLUMNS = ["scene", "formats", "code", "objects", "box error % diag", "quads", "materials in > out",
           "shading in > out", "verdict"]


def main():
    loftan, work = sys.argv[sys.argv.index("--") + 1:][:2]
    rows = []
    for scene in scenes.SCENES:
        for source_kind in ("fbx", "obj"):
            for output_kind in ("fbx", "obj"):
                rows.append(round_trip(loftan, work, scene, source_kind, output_kind))
    print("| " + " | ".join(COLUMNS) + " |")
    print("|" + "|".join("---" for _ in COLUMNS) + "|")
    for row in rows:
        print("| " + " | ".join(row.get(c, "-") for c in COLUMNS) + " |")
    failed = [r for r in rows if r["verdict"] != "ok"]
    print("round trip: %d of %d rows ok" % (len(rows) - len(failed), len(rows)))
    sys.exit(1 if failed else 0)


main()
