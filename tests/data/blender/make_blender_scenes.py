# Writes the Blender fixtures of the real-input tests (the scenes of
# blender_scenes.py exported as Blender's users export them). Run headless:
#   blender -b --factory-startup --python tests/data/blender/make_blender_scenes.py [-- SCENE...]
# (only the scenes named after "--", when some are). The files it writes are
# committed; the tests do not need Blender.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import blender_scenes as scenes  # noqa: E402

# Per scene: what is written. "obj" is the current exporter, "legacy.obj"
# the Python one Blender shipped before it; the FBX files carry each of the
# exporter's smoothing modes.
FIXTURES = {
    "torus_flat": ["obj", "legacy.obj", "face.fbx", "edge.fbx", "off.fbx"],
    "torus_smooth": ["obj", "face.fbx"],
    "three_tori_flat": ["obj", "legacy.obj", "face.fbx"],
    "parented": ["obj", "face.fbx"],
    "crate": ["obj", "face.fbx"],
    "can": ["obj", "face.fbx"],
    "sheet": ["obj", "face.fbx"],
    "rigged": ["face.fbx"],
    "shape_keys": ["face.fbx"],
    "ring_autosmooth": ["obj", "off.fbx", "edge.fbx"],
    "suzanne_flat": ["obj", "off.fbx"],
    "torus_squashed_smooth": ["obj", "off.fbx"],
    "half_smooth_ball": ["obj", "off.fbx", "face.fbx"],
    "flat_box_smooth_ball": ["obj"],
    "bevelled_cube": ["obj", "off.fbx"],
    "suzanne_autosmooth": ["obj", "off.fbx"],
}


def write(scene, kind):
    path = os.path.join(HERE, "%s_%s" % (scene, kind) if kind != "obj" else "%s.obj" % scene)
    if kind == "obj":
        scenes.export_obj(path, materials=scene == "crate")
    elif kind == "legacy.obj":
        scenes.export_legacy_obj(path)
    else:
        scenes.export_fbx(path, kind.split(".")[0].upper())


def main():
    asked = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else list(FIXTURES)
    for scene, kinds in FIXTURES.items():
        if scene not in asked:
            continue
        for kind in kinds:
            scenes.build(scene)
            write(scene, kind)


main()
