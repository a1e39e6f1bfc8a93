#include "KRMeshSymmetryCache.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTopoCache.h"

#include <gtest/gtest.h>
#include <cstdio>

using namespace KRMeshSymmetryFixtures;

static void dump(const char* name, KRMesh& mesh, bool topo) {
    KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(false);
    sym.setInputTopologicalFlag(topo);
    mesh.getSymmetryCache(true);
    printf("%s: found=%d faces=%d/%d verts=%d/%d axis=%d n=(%g %g %g) c=(%g %g %g) integ=%d\n", name, sym.hasSymmetry(),
           sym.getNumSymFaces(), mesh.getNumFaces(), sym.getNumSymVertices(), mesh.getNumVertices(),
           sym.getSymPlaneAxisIndex(), sym.getSymmetryPlaneAxis().x, sym.getSymmetryPlaneAxis().y,
           sym.getSymmetryPlaneAxis().z, sym.getSymmetryPlaneCenter().x, sym.getSymmetryPlaneCenter().y,
           sym.getSymmetryPlaneCenter().z, sym.checkCacheIntegrity(false));
    for (int v : sym.getSymVertices()) printf("%d ", v);
    printf("\n");
}

TEST(KRSymmetrySmoke, All) {
    dump("grid", *makeSymmetricGrid(2, 3), true);
    dump("gridgeo", *makeSymmetricGrid(2, 3), false);
    dump("noise", *makeSymmetricGrid(2, 3, 1e-5f), false);
    dump("noisetopo", *makeSymmetricGrid(2, 3, 1e-5f), true);
    dump("box", *makeSubdividedBox(), true);
    dump("boxgeo", *makeSubdividedBox(), false);
    dump("cut", *makeCutTriangles(), true);
    dump("cutgeo", *makeCutTriangles(), false);
    dump("bent", *makeBentStrip(0.05f), true);
    dump("bentgeo", *makeBentStrip(0.05f), false);
    dump("asym", *makeAsymmetricPatch(), true);
    dump("asymgeo", *makeAsymmetricPatch(), false);
}
