#!/usr/bin/env python3
"""The ladder check fails on a back edge planted in a copy of the sources,
one plant at a time, and passes on the copy as it is."""

import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TREES = ["framework", "framework3d", "algo", "remesher", "engine", "app"]

# (what is planted, file, text appended or (old, new) replaced, a word the fault line must hold)
PLANTS = [
    ("an include of the engine in the core", "framework/core/KRArray.h",
     '\n#include "engine/ZozedudePipeline.h"\n', "framework/core/KRArray.h"),
    ("an include of the program in the mesh layer", "framework3d/mesh/KRMesh.h",
     '\n#include "app/LoftanviewApp.h"\n', "framework3d includes"),
    ("a bare include", "algo/topology/KRMeshTopoAlgo.h",
     '\n#include "KRArray.h"\n', "not a path from the repository root"),
    ("a CMake dependency on a higher library", "framework/params/CMakeLists.txt",
     ("DEPS", "DEPS algo_topology"), "framework_params depends on algo_topology"),
]


def copy_sources(target):
    for tree in TREES:
        shutil.copytree(os.path.join(REPO, tree), os.path.join(target, tree),
                        ignore=shutil.ignore_patterns("build*"))


def plant(root, path, change):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    text = text.replace(change[0], change[1], 1) if isinstance(change, tuple) else text + change
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def check(root):
    done = subprocess.run([sys.executable, os.path.join(REPO, "scripts", "check-layers"), root],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def main():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = os.path.join(scratch, "clean")
        copy_sources(clean)
        code, out = check(clean)
        if code != 0:
            failures.append("the unchanged copy fails:\n" + out)
        for what, path, change, expected in PLANTS:
            planted = os.path.join(scratch, "planted")
            shutil.copytree(clean, planted)
            plant(planted, path, change)
            code, out = check(planted)
            if code != 1 or expected not in out:
                failures.append("%s: exit %d, output:\n%s" % (what, code, out))
            shutil.rmtree(planted)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
