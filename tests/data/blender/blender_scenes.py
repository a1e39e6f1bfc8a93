# Small scenes as users make them in Blender, for the tests of files that
# nobody here wrote: flat and smooth shading, several objects, parent
# transforms, materials, n-gons, a mesh with holes, a skinned and animated
# mesh, animated shape keys, painted vertex colours. Imported by
# make_blender_scenes.py (which writes the committed fixtures) and by
# scripts/interop-fbx (the Blender round trip); runs inside Blender only.
import math

import bmesh
import bpy


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def link(name, mesh, location=(0.0, 0.0, 0.0), parent=None):
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    obj.parent = parent
    bpy.context.scene.collection.objects.link(obj)
    return obj


def shade(mesh, smooth):
    for polygon in mesh.polygons:
        polygon.use_smooth = smooth


def mesh_from(name, build):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    build(bm)
    bm.to_mesh(mesh)
    bm.free()
    return mesh


def torus_mesh(name, smooth, major=24, minor=12, radius=1.0, tube=0.35):
    def build(bm):
        rings = []
        for i in range(major):
            u = 2.0 * math.pi * i / major
            ring = []
            for j in range(minor):
                v = 2.0 * math.pi * j / minor
                r = radius + tube * math.cos(v)
                ring.append(bm.verts.new((r * math.cos(u), r * math.sin(u), tube * math.sin(v))))
            rings.append(ring)
        for i in range(major):
            for j in range(minor):
                a, b = rings[i], rings[(i + 1) % major]
                bm.faces.new((a[j], b[j], b[(j + 1) % minor], a[(j + 1) % minor]))
    mesh = mesh_from(name, build)
    shade(mesh, smooth)
    return mesh


def torus_flat():
    link("Torus", torus_mesh("Torus", False))


def torus_smooth():
    link("Torus", torus_mesh("Torus", True))


def three_tori_flat():
    for index, x in enumerate((-3.0, 0.0, 3.0)):
        name = "Torus%d" % (index + 1)
        link(name, torus_mesh(name, False), (x, 0.0, 0.0))


def parented():
    rig = bpy.data.objects.new("Rig", None)
    rig.location = (1.0, 2.0, 3.0)
    rig.rotation_euler = (math.radians(30.0), 0.0, math.radians(45.0))
    rig.scale = (2.0, 2.0, 2.0)
    bpy.context.scene.collection.objects.link(rig)
    link("Child", torus_mesh("Child", True), (0.5, 0.0, 0.0), rig)


def crate():
    def build(bm):
        bmesh.ops.create_cube(bm, size=2.0)
        bmesh.ops.subdivide_edges(bm, edges=bm.edges[:], cuts=1, use_grid_fill=True)
    mesh = mesh_from("Crate", build)
    colours = (("Red", (0.8, 0.1, 0.1, 1.0)), ("Green", (0.1, 0.7, 0.1, 1.0)), ("Blue", (0.1, 0.2, 0.8, 1.0)))
    for name, colour in colours:
        material = bpy.data.materials.new(name)
        material.diffuse_color = colour
        mesh.materials.append(material)
    for polygon in mesh.polygons:
        axis = max(range(3), key=lambda k: abs(polygon.normal[k]))
        polygon.material_index = axis
    link("Crate", mesh)


def can():
    def build(bm):
        bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=16, radius1=1.0, radius2=1.0, depth=2.0)
    link("Can", mesh_from("Can", build))


def sheet():
    def build(bm):
        bmesh.ops.create_grid(bm, x_segments=12, y_segments=12, size=2.0)
        holes = [f for f in bm.faces if any(
            abs(f.calc_center_median().x - cx) < 0.3 and abs(f.calc_center_median().y - cy) < 0.3
            for cx, cy in ((-0.9, -0.9), (0.8, 0.7)))]
        bmesh.ops.delete(bm, geom=holes, context='FACES_ONLY')
    link("Sheet", mesh_from("Sheet", build))


def tube_mesh(name, segments=12, rings=6, radius=0.3, height=2.0):
    def build(bm):
        rows = [[bm.verts.new((radius * math.cos(2.0 * math.pi * i / segments),
                               radius * math.sin(2.0 * math.pi * i / segments), height * j / rings))
                 for i in range(segments)] for j in range(rings + 1)]
        for j in range(rings):
            for i in range(segments):
                a, b = rows[j], rows[j + 1]
                bm.faces.new((a[i], a[(i + 1) % segments], b[(i + 1) % segments], b[i]))
    return mesh_from(name, build)


def rigged():
    """An arm of two bones, skinned with weights, its upper bone animated."""
    skeleton = bpy.data.armatures.new("Skeleton")
    rig = bpy.data.objects.new("Skeleton", skeleton)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode='EDIT')
    lower = skeleton.edit_bones.new("Lower")
    lower.head, lower.tail = (0.0, 0.0, 0.0), (0.0, 0.0, 1.0)
    upper = skeleton.edit_bones.new("Upper")
    upper.head, upper.tail = (0.0, 0.0, 1.0), (0.0, 0.0, 2.0)
    upper.parent = lower
    upper.use_connect = True
    bpy.ops.object.mode_set(mode='OBJECT')
    mesh = tube_mesh("Arm")
    shade(mesh, True)
    arm = link("Arm", mesh, parent=rig)
    groups = [arm.vertex_groups.new(name=bone) for bone in ("Lower", "Upper")]
    for vertex in mesh.vertices:
        weight = min(1.0, max(0.0, vertex.co.z - 0.5))
        groups[0].add([vertex.index], 1.0 - weight, 'REPLACE')
        groups[1].add([vertex.index], weight, 'REPLACE')
    arm.modifiers.new("Armature", 'ARMATURE').object = rig
    bend = rig.pose.bones["Upper"]
    bend.rotation_mode = 'XYZ'
    for frame, angle in ((1, 0.0), (20, 45.0)):
        bend.rotation_euler = (math.radians(angle), 0.0, 0.0)
        bend.keyframe_insert("rotation_euler", frame=frame)
    # At rest on the first frame, as the exporters take the scene.
    bpy.context.scene.frame_set(1)


def shape_keys():
    """A smooth torus with an animated shape key that swells it."""
    blob = link("Blob", torus_mesh("Blob", True))
    blob.shape_key_add(name="Basis")
    swell = blob.shape_key_add(name="Swell", from_mix=False)
    for point in swell.data:
        point.co = point.co * 1.25
    for frame, value in ((1, 0.0), (20, 1.0)):
        swell.value = value
        swell.keyframe_insert("value", frame=frame)
    bpy.context.scene.frame_set(1)


def ring_autosmooth():
    """Blender's usual hard-surface set-up: smooth shading, auto smooth at 30
    degrees, the rims (90 degrees) also marked sharp."""
    def build(bm):
        bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=48, radius1=1.0, radius2=1.0, depth=0.4)
    mesh = mesh_from("Ring", build)
    shade(mesh, True)
    mesh.use_auto_smooth = True
    mesh.auto_smooth_angle = math.radians(30.0)
    for edge in mesh.edges:
        z = [mesh.vertices[v].co.z for v in edge.vertices]
        edge.use_edge_sharp = abs(z[0] - z[1]) < 1e-6
    link("Ring", mesh)


def suzanne_flat():
    """The default monkey, flat as Blender makes it."""
    bpy.ops.mesh.primitive_monkey_add()
    bpy.context.object.name = "Suzanne"


def torus_squashed_smooth():
    """A smooth torus squashed to 0.4 of its height: smooth, no sharp edge,
    though its inner faces bend by more than 30 degrees."""
    bpy.ops.mesh.primitive_torus_add()
    bpy.ops.object.shade_smooth()
    torus = bpy.context.object
    torus.name = "Torus"
    torus.scale = (1.0, 1.0, 0.4)
    bpy.ops.object.transform_apply(scale=True)


def half_smooth_ball():
    """One object shaded both ways: a ball smooth above its equator, flat
    below."""
    bpy.ops.mesh.primitive_uv_sphere_add()
    ball = bpy.context.object
    ball.name = "Ball"
    for polygon in ball.data.polygons:
        polygon.use_smooth = polygon.center.z > 0.0


def bevelled_cube():
    """A cube of side 2 bevelled by 0.25 in 8 segments (11.25 degrees each),
    smooth, its sharp edges marked where the flat faces meet the bevel: the
    flat faces look flat, the bevel smooth, though no edge bends by 30
    degrees."""
    def build(bm):
        bmesh.ops.create_cube(bm, size=2.0)
        bevel = bmesh.ops.bevel(bm, geom=bm.edges[:] + bm.verts[:], offset=0.25, segments=8, profile=0.5,
                                affect='EDGES')
        rounded = set(bevel["faces"])
        for edge in bm.edges:
            edge.smooth = sum(1 for f in edge.link_faces if f not in rounded) != 1
    mesh = mesh_from("Bevelled", build)
    shade(mesh, True)
    mesh.use_auto_smooth = True
    mesh.auto_smooth_angle = math.radians(30.0)
    link("Bevelled", mesh)


def suzanne_autosmooth():
    """The default monkey, smooth with auto smooth at 30 degrees."""
    bpy.ops.mesh.primitive_monkey_add()
    bpy.ops.object.shade_smooth()
    suzanne = bpy.context.object
    suzanne.name = "Suzanne"
    suzanne.data.use_auto_smooth = True
    suzanne.data.auto_smooth_angle = math.radians(30.0)


def flat_box_smooth_ball():
    """A scene of a flat box and a smooth ball."""
    bpy.ops.mesh.primitive_cube_add(location=(-2.0, 0.0, 0.0))
    bpy.context.object.name = "Box"
    bpy.ops.mesh.primitive_uv_sphere_add(location=(2.0, 0.0, 0.0))
    bpy.ops.object.shade_smooth()
    bpy.context.object.name = "Ball"


def painted_sphere():
    """A smooth ball painted from blue at its bottom to red at its top, one
    colour per point, as Blender's users paint vertex colours."""
    bpy.ops.mesh.primitive_uv_sphere_add(segments=16, ring_count=8)
    bpy.ops.object.shade_smooth()
    ball = bpy.context.object
    ball.name = "Ball"
    paint = ball.data.color_attributes.new("Paint", 'BYTE_COLOR', 'POINT')
    for vertex in ball.data.vertices:
        paint.data[vertex.index].color = painted_colour(vertex.co.z)


def painted_colour(z):
    """The paint of painted_sphere at the height z of its unit ball."""
    red = min(1.0, max(0.0, 0.5 * (z + 1.0)))
    return (red, 0.2, 1.0 - red, 1.0)


def one_material_box():
    """A box of one material, which Blender's FBX exporter states once for
    all its faces."""
    bpy.ops.mesh.primitive_cube_add()
    box = bpy.context.object
    box.name = "Box"
    material = bpy.data.materials.new("Clay")
    material.diffuse_color = (0.6, 0.4, 0.3, 1.0)
    box.data.materials.append(material)


SCENES = {
    "torus_flat": torus_flat,
    "torus_smooth": torus_smooth,
    "three_tori_flat": three_tori_flat,
    "parented": parented,
    "crate": crate,
    "can": can,
    "sheet": sheet,
    "rigged": rigged,
    "shape_keys": shape_keys,
    "ring_autosmooth": ring_autosmooth,
    "suzanne_flat": suzanne_flat,
    "torus_squashed_smooth": torus_squashed_smooth,
    "half_smooth_ball": half_smooth_ball,
    "painted_sphere": painted_sphere,
    "one_material_box": one_material_box,
    "bevelled_cube": bevelled_cube,
    "suzanne_autosmooth": suzanne_autosmooth,
}

# The round trip runs the scenes above; the fixtures also hold scenes of
# several meshes.
FIXTURE_SCENES = dict(SCENES, flat_box_smooth_ball=flat_box_smooth_ball)


def build(scene):
    reset()
    FIXTURE_SCENES[scene]()


# smoothing: the exporter's mode, 'OFF' (its default, "Normals Only": the
# normals alone carry the shading), 'FACE' or 'EDGE'.
def export_fbx(path, smoothing='FACE'):
    # The scene's animation as one take: Blender's default (a take per
    # action) leaves the animation of shape keys out.
    bpy.ops.export_scene.fbx(filepath=path, use_selection=False, object_types={'MESH', 'EMPTY', 'ARMATURE'},
                             mesh_smooth_type=smoothing, bake_anim_use_all_actions=False,
                             bake_anim_use_nla_strips=False)


def export_obj(path, materials=False, colours=False):
    bpy.ops.wm.obj_export(filepath=path, export_selected_objects=False, export_uv=False,
                          export_materials=materials, export_colors=colours)


def export_legacy_obj(path):
    bpy.ops.export_scene.obj(filepath=path, use_selection=False, use_uvs=False, use_materials=False)
