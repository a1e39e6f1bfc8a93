# Writes the Blender fixtures of the FBX tests. Run headless from this
# folder:  blender -b --factory-startup --python make_blender_fixtures.py
# The files it writes are committed; the tests do not need Blender.
import os
import bpy
import bmesh

HERE = os.path.dirname(os.path.abspath(__file__))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def cube(name, location=(0.0, 0.0, 0.0)):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=2.0)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    bpy.context.scene.collection.objects.link(obj)
    return obj


def export(name, **extra):
    bpy.ops.export_scene.fbx(filepath=os.path.join(HERE, name), use_selection=False, **extra)


def featured_cube():
    obj = cube("FeaturedCube")
    mesh = obj.data
    mesh.uv_layers.new(name="UVMap")
    for i, loop in enumerate(mesh.loops):
        mesh.uv_layers["UVMap"].data[i].uv = ((i % 4) * 0.25, (i // 4) * 0.1)
    # Smoothing: smooth faces, one sharp edge and one creased edge.
    for poly in mesh.polygons:
        poly.use_smooth = True
    mesh.edges[0].use_edge_sharp = True
    mesh.edges[1].crease = 1.0
    mesh.edges[2].crease = 0.25
    # Two materials, the second on faces 3 to 5.
    for index, color in enumerate(((0.8, 0.1, 0.1, 1.0), (0.1, 0.1, 0.8, 1.0))):
        material = bpy.data.materials.new("Material%d" % index)
        material.diffuse_color = color
        mesh.materials.append(material)
    for poly in mesh.polygons:
        poly.material_index = 1 if poly.index >= 3 else 0
    # Vertex colours per corner.
    colors = mesh.vertex_colors.new(name="Col")
    for i, loop in enumerate(mesh.loops):
        colors.data[i].color = ((loop.vertex_index % 2) * 1.0, 0.5, 0.25, 1.0)
    return obj


def main():
    reset()
    featured_cube()
    hidden = cube("HiddenCube", (4.0, 0.0, 0.0))
    hidden.hide_viewport = True
    export("blender_cube_74.fbx", use_mesh_edges=False, mesh_smooth_type='EDGE',
           use_subsurf=False, use_custom_props=True, axis_forward='-Z', axis_up='Y')
    reset()
    featured_cube()
    export("blender_cube_faces.fbx", mesh_smooth_type='FACE')
    reset()
    curve = bpy.data.curves.new("Curve", type='CURVE')
    curve.dimensions = '3D'
    spline = curve.splines.new('NURBS')
    spline.points.add(3)
    for i, p in enumerate(spline.points):
        p.co = (float(i), float(i % 2), 0.0, 1.0)
    spline.order_u = 3
    obj = bpy.data.objects.new("CurveObject", curve)
    bpy.context.scene.collection.objects.link(obj)
    cube("CubeBesideCurve", (0.0, 3.0, 0.0))
    export("blender_curve.fbx", object_types={'MESH', 'OTHER', 'EMPTY', 'CAMERA', 'LIGHT'})


main()
