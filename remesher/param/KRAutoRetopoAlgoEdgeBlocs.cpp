// The hard constraints that the cut puts on the UV system of a part: the cut
// edges grouped into seam blocs with the UVs of both sides and the grid
// rotation between them, the offset variables of genus-reduction blocs, the
// integer variables, one anchor per UV chart, and the seam relations (replace
// equations inside each bloc, constraint rows at its ends).
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRUVCutServer.h"
#include "remesher/param/KRUVSystemServer.h"

namespace {

// Bit mask tested against singularVertexFlags when calcUVs_classifySeamBlocs looks at blocs made
// of a single edge.
constexpr unsigned char kSingularOneEdgeBlocFlag = 1;

// Overwrites whatever flag the variable had, so when several rules touch the same variable the
// last call decides its class. The cast coefficient of 1 goes with the flag, and the two arrays
// have to stay in step.
void setInteger(ARA_ParamState& uv, int var, char flag) {
    uv.m_calcUVs_integerVarFlags[var] = flag;
    uv.integerCastCoefs[var] = 1;
}

// Flag 0 stands for a continuous variable. A variable that is already integer keeps its earlier
// class, which lets weaker rules run after stronger ones without erasing them.
void setIntegerWhenContinuous(ARA_SubMeshData& part, int var, char flag) {
    if (part.m_calcUVs_integerVarFlags[var] == 0) {
        setInteger(part, var, flag);
    }
}

// Sorted, equal variables summed, anchored variables left out.
void normalizeRelation(const ARA_SubMeshData& part, KRSparseVectorDyn<double>& row) {
    row.reorderAndAddAfterSomePush();
    // The anchor equations fill the first fixedZeroEquCount slots of replaceEquations and have no
    // terms, so their variables are worth zero and dropping them leaves the relation unchanged.
    // This relies on calcUVs_addAnchors having run before a relation is normalized.
    rmvLeafAtOrigin(part.varToReplaceEquIndex, part.fixedZeroEquCount, row);
}

// Rotation rows of quarter turns contain zeros. Skipping them keeps the relation down to the
// variables that really take part.
void addCell(KRSparseVectorDyn<double>& row, int var, double value) {
    if (value != 0.0) {
        row.cells.push_back(KRIndexAndValueCell<double>(var, value));
    }
}

// R(r) row . (x(b) - x(base)): the rotated difference of two UVs.
void addRotatedDifference(KRSparseVectorDyn<double>& row, const int* rotationRow, int b, int base, double sign) {
    // With rotationRow {0, -1}, b = 5, base = 2 and sign = 1, the p = 0 cells vanish and p = 1
    // gives -1 on variable 11 and +1 on variable 5, that is -(v5 - v2).
    for (int p = 0; p < 2; ++p) {
        addCell(row, 2 * b + p, sign * rotationRow[p]);
        addCell(row, 2 * base + p, -sign * rotationRow[p]);
    }
}

// Linear search that returns the position in singularVertices, which also indexes
// singularVertexFlags, or -1 when the vertex is not singular.
int singularSlot(const ARA_SubMeshData& part, int v) {
    for (int s = 0; s < part.singularVertices.size(); ++s) {
        if (part.singularVertices[s] == v) {
            return s;
        }
    }
    return -1;
}

// One skipped UV is enough to answer true, because a relation cannot be written with only some of
// its UVs.
bool uvsAreSkipped(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo, std::initializer_list<int> uvs) {
    for (const int uv : uvs) {
        if (KRUVSystemServer::isSkippedUV(part, uvTopo, uv)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Fills one rotation and two UV lists per bloc, indexed like blocEdges. The result is true even
// when single blocs could not be resolved; those are recognised by their empty side lists.
bool KRAutoRetopoAlgo::computeEdgeBlocsRotations(ARA_SubMeshData& part, KRArray<float>& rotations,
                                                 KRArray<KRArray<int>>& sideA, KRArray<KRArray<int>>& sideB,
                                                 const KRArrayByBlocs<int>& blocEdges,
                                                 const KRArrayByBlocs<int>& blocVertices) {
    const long long n = blocEdges.getNumBlocs();
    rotations.clear();
    rotations.resize(n, 0.0f);
    sideA.clear();
    sideA.resize(n);
    sideB.clear();
    sideB.resize(n);
    for (long long b = 0; b < n; ++b) {
        int rotation = 0;
        if (!computeOneEdgeBlocRotation(part, rotation, sideA[b], sideB[b], blocEdges.getBloc(b),
                                        blocVertices.getBloc(b))) {
            // An unresolved bloc keeps its slot so that indices still match edgeBlocs. Empty sides
            // make both seam passes skip it, so the zero rotation is not used there as a real
            // relation.
            rotation = 0;
            sideA[b].clear();
            sideB[b].clear();
        }
        rotations[b] = static_cast<float>(rotation);
    }
    return true;
}

// Finds the half-edges on both sides of the bloc, reads the rotation from its first edge, then
// turns the half-edges into two UV lists that run along the same vertices. On a false return the
// outputs may be untouched, and the caller resets them.
bool KRAutoRetopoAlgo::computeOneEdgeBlocRotation(ARA_SubMeshData& part, int& rotation, KRArray<int>& sideA,
                                                  KRArray<int>& sideB, const KRStaticArray<const int>& edges,
                                                  const KRStaticArray<const int>& vertices) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRArray<int> cornersA;
    KRArray<int> cornersB;
    // The empty test comes first because edges[0] is read below. Each edge must have a half-edge
    // on both sides, otherwise the two UV lists could not be paired entry by entry.
    if (edges.empty() || !KRMeshTopoAlgo::find2HalfEdgeListFromLoop(cornersA, cornersB, mesh, edges, vertices) ||
        cornersA.size() != edges.size() || cornersB.size() != edges.size()) {
        return false;
    }
    for (long long i = 0; i < cornersA.size(); ++i) {
        if (cornersA[i] < 0 || cornersB[i] < 0) {
            return false;
        }
    }
    const int first = edges[0];
    // Edges beyond the end of the jump array count as having no jump.
    const int jump = first < part.edgeJumpsForGradU.size() ? part.edgeJumpsForGradU[first] : 0;
    // The stored jump is relative to the first half-edge of the edge. When side A starts on the
    // other half-edge the crossing goes the opposite way, so a jump of 1 becomes -1.
    rotation = cornersA[0] == topo.e2c.getBloc(first)[0] ? jump : -jump;
    const KRArray<int>& cornerVertex = mesh.getCornerIndices();
    const KRArray<int>& cornerUV = KRUVSystemServer::uvSet(part).getCornerIndices();
    // A half-edge may start or end at the wanted vertex, depending on which way its triangle runs
    // along the seam. Comparing the vertex picks the right end, so sideA[i] and sideB[i] belong to
    // the same vertex.
    const auto uvAt = [&](int corner, int vertex) {
        return cornerVertex[corner] == vertex ? cornerUV[corner] : cornerUV[KRUVSystemServer::nextCorner(corner)];
    };
    const long long n = vertices.size();
    sideA.clear();
    sideB.clear();
    sideA.reserve(n);
    sideB.reserve(n);
    for (long long i = 0; i < n; ++i) {
        // There is one edge fewer than vertices, so the last vertex is read from the far end of
        // the last edge. Four vertices use edges 0, 1, 2 and 2.
        const long long h = i < n - 1 ? i : n - 2;
        sideA.push_back(uvAt(cornersA[h], vertices[i]));
        sideB.push_back(uvAt(cornersB[h], vertices[i]));
    }
    return true;
}

// Makes the UVs of boundary vertices integer, except for vertices whose flag is 2 or 3.
// part.fbVtxFlags must not be null, which calcUVs_setupIntegerVars checks before calling.
void KRAutoRetopoAlgo::addSnappingIntegerConstraintForFreezeBorder(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    // The loops read below live in a sub-cache, which has to be built before it is walked.
    charts.buildBoundaryLoopsSubCache();
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    KRArray<int> uvs;
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (const int v : loops.items) {
            const unsigned char flag = part.fbVtxFlags[v];
            if (flag == 2 || flag == 3) {
                continue;
            }
            KRUVSystemServer::uvsOfVertex(uvs, part, v);
            for (const int uv : uvs) {
                if (KRUVSystemServer::isSkippedUV(part, uvTopo, uv)) {
                    continue;
                }
                // Only continuous coordinates change, so a class given earlier to a singular or
                // pole UV survives. The two coordinates are tested separately.
                setIntegerWhenContinuous(part, 2 * uv, INTVARFLAG_FOR_FREEZE_BORDER);
                setIntegerWhenContinuous(part, 2 * uv + 1, INTVARFLAG_FOR_FREEZE_BORDER);
            }
        }
    }
}

// Builds the elimination order for the junction variables: continuous ones first, then integer
// ones of the second and later UVs at each vertex. It also rewrites integer flags on the way, so
// it must run after calcUVs_setupIntegerVars.
void KRAutoRetopoAlgo::computeVarsToEliminateInPriorityForExtremityReplaceSystem(ARA_SubMeshData& part,
                                                                                 KRArray<int>& priority,
                                                                                 const KRArray<ReplaceVarEquation>&,
                                                                                 int) {
    KRArray<char>& flags = part.m_calcUVs_integerVarFlags;
    KRArray<int> uvs;
    priority.clear();
    // This pass has to come before the later one that pushes integer variables, since the order of
    // the list is the priority. A variable pushed here has flag 0 and stays at 0, so the later
    // pass does not push it again.
    for (const int v : part.edgeBlocJunctions) {
        KRUVSystemServer::uvsOfVertex(uvs, part, v);
        for (const int uv : uvs) {
            for (int p = 0; p < 2; ++p) {
                if (flags[2 * uv + p] == 0) {
                    priority.push_back(2 * uv + p);
                }
            }
        }
    }
    if (!part.genusCutEdges.empty()) {
        const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
        const KRArray<int>& cornerUV = KRUVSystemServer::uvSet(part).getCornerIndices();
        // Marks both coordinates of a fully integer UV as genus-reduction
        // UV variables; true when it did.
        const auto markUV = [&](int uv) {
            // Both coordinates must already be integer. A UV with one continuous coordinate is
            // left as it is, so the genus class is given to both coordinates together.
            if (flags[2 * uv] == 0 || flags[2 * uv + 1] == 0) {
                return false;
            }
            setInteger(part, 2 * uv, INTVARFLAG_GENUS_REDUCTION_UVVar);
            setInteger(part, 2 * uv + 1, INTVARFLAG_GENUS_REDUCTION_UVVar);
            return true;
        };
        for (long long b = 0; b < part.edgeBlocs.getNumBlocs(); ++b) {
            const KRStaticArray<const int> edges = part.edgeBlocs.getBloc(b);
            // Offset variables are numbered after all UV variables, so index 0 can stand for a
            // bloc without one. Blocs that do have an offset are left out here.
            if (edges.empty() || part.edgeBlocOffsetVar[b] != 0) {
                continue;
            }
            for (int end = 0; end < 2; ++end) {
                const int e = end == 0 ? edges[0] : edges[edges.size() - 1];
                // Both sides of the edge are needed to reach the four UVs at its ends, so edges
                // without exactly two half-edges are passed over.
                if (!KRArrayServer::isTagged(part.genusCutEdgeFlags, e) || topo.e2c.getBlocSize(e) != 2) {
                    continue;
                }
                const int c0 = topo.e2c.getBloc(e)[0];
                const int c1 = topo.e2c.getBloc(e)[1];
                if (c0 < 0 || c1 < 0) {
                    continue;
                }
                // The calls stand outside the condition below because each one marks flags as a
                // side effect; inside it, short-circuit evaluation could skip some.
                const bool atC0 = markUV(cornerUV[c0]);
                const bool atNextC0 = markUV(cornerUV[KRUVSystemServer::nextCorner(c0)]);
                const bool atC1 = markUV(cornerUV[c1]);
                markUV(cornerUV[KRUVSystemServer::nextCorner(c1)]);
                if (end == 0 && atC1 && (atC0 || atNextC0)) {
                    break;
                }
            }
        }
    }
    for (const int v : part.edgeBlocJunctions) {
        KRUVSystemServer::uvsOfVertex(uvs, part, v);
        // The first UV of a vertex is not offered for elimination in this pass and keeps its
        // class. For UVs {4, 9, 12}, variables 18, 19, 24 and 25 are candidates while 8 and 9
        // stay.
        for (long long k = 1; k < uvs.size(); ++k) {
            const int u = 2 * uvs[k];
            // Testing the first coordinate is enough, because markUV gives the genus class to both
            // coordinates at once.
            if (flags[u] == INTVARFLAG_GENUS_REDUCTION_UVVar) {
                continue;
            }
            for (const int var : {u, u + 1}) {
                if (flags[var] != 0) {
                    priority.push_back(var);
                    // The variable stays integer after this; only its class changes, to show that
                    // it belongs to a repeated UV.
                    setInteger(part, var, INTVARFLAG_NOT_FIRST_UV);
                }
            }
        }
    }
}

// Cuts the list of cut edges into chains that end at singular or border vertices, and collects the
// chain ends as junctions. The other seam steps index their arrays by the blocs made here, so
// running this again makes rotations, offsets and kinds out of date.
void KRAutoRetopoAlgo::calcUVs_groupEdgeBlocs(ARA_SubMeshData& part, KRArrayByBlocs<int>& blocVertices) {
    KRMeshTopoAlgo::GroupConnectedEdgesDatas datas;
    datas.breakVertices = &part.singularVertices;
    datas.breakAtBorderVertices = true;
    datas.startsFirstInFirstOut = true;
    // The grouping writes its node vertices straight into this member through the pointer set
    // next, so it is emptied first.
    part.edgeBlocJunctions.clear();
    datas.outNodeVertices = &part.edgeBlocJunctions;
    part.edgeBlocs.clear();
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(part.edgeBlocs, blocVertices, part.cutEdgeList,
                                                      *part.inputRefMesh, datas);
}

// Decides which blocs get full seam relations. It reads edgeBlocRotations, so the rotations must
// be computed first. A bloc of several edges stays plain, and the edges of the other kinds are
// recorded in openSeamEdges.
void KRAutoRetopoAlgo::calcUVs_classifySeamBlocs(ARA_SubMeshData& part, KRArray<char>& kinds,
                                                 const KRArrayByBlocs<int>& blocVertices) {
    const long long n = part.edgeBlocs.getNumBlocs();
    kinds.clear();
    kinds.resize(n, kSeamBlocPlain);
    part.openSeamEdges.clearArray();
    part.openSeamEdges.resize(part.inputRefMesh->getTopoCache(true)->numEdges, false);
    KRArray<int> uvs;
    for (long long b = 0; b < n; ++b) {
        // The special kinds exist only for blocs of one edge, which have no interior vertices.
        if (part.edgeBlocs.getBlocSize(b) != 1) {
            continue;
        }
        const KRStaticArray<const int> ends = blocVertices.getBloc(b);
        for (int k = 0; k < 2 && ends.size() == 2; ++k) {
            const int s = singularSlot(part, ends[k]);
            if (s < 0 || s >= part.singularVertexFlags.size() ||
                (part.singularVertexFlags[s] & kSingularOneEdgeBlocFlag) == 0) {
                continue;
            }
            KRUVSystemServer::uvsOfVertex(uvs, part, ends[1 - k]);
            // A single UV at the far end means that the seam does not separate the surface there.
            // Together with the flagged singular vertex at this end, that releases the bloc from
            // seam relations altogether.
            if (uvs.size() == 1) {
                kinds[b] = kSeamBlocFromFlaggedSingular;
            }
        }
        const int e = part.edgeBlocs.getBloc(b)[0];
        const int r = static_cast<int>(part.edgeBlocRotations[b]);
        // Rotations count quarter turns, so -4, 0 and 4 all mean that the axes agree on both
        // sides. The first kind wins, since only a bloc that is still plain is tested.
        if (kinds[b] == kSeamBlocPlain && ((r % 4) + 4) % 4 == 0 &&
            KRArrayServer::isTagged(part.extraCutEdgeFlags, e)) {
            kinds[b] = kSeamBlocPartialPoleCut;
        }
        if (kinds[b] != kSeamBlocPlain && e >= 0 && e < part.openSeamEdges.size()) {
            part.openSeamEdges.setBit(e);
        }
    }
}

// Gives two extra variables to each bloc whose first edge is a genus cut, placed after the 2N UV
// coordinates, and returns the total variable count. With N = 100 and two such blocs, they get 200
// and 202 as first indices and the result is 204.
int KRAutoRetopoAlgo::calcUVs_setupOffsetVariables(ARA_SubMeshData& part) {
    const int N = KRUVSystemServer::uvSet(part).getNumUVCoords();
    const long long n = part.edgeBlocs.getNumBlocs();
    part.offsetEdgeBlocs.clear();
    part.edgeBlocOffsetVar.clear();
    part.edgeBlocOffsetVar.resize(n, 0);
    for (long long b = 0; b < n; ++b) {
        // The size test protects the read of the first edge, which alone decides for the whole
        // bloc.
        if (part.edgeBlocs.getBlocSize(b) > 0 &&
            KRArrayServer::isTagged(part.genusCutEdgeFlags, part.edgeBlocs.getBloc(b)[0])) {
            part.edgeBlocOffsetVar[b] = 2 * N + 2 * static_cast<int>(part.offsetEdgeBlocs.size());
            part.offsetEdgeBlocs.push_back(static_cast<int>(b));
        }
    }
    return 2 * N + 2 * static_cast<int>(part.offsetEdgeBlocs.size());
}

// Sets the integer classes from strongest to weakest: junctions and offsets overwrite, poles and
// frozen borders only fill variables that are still continuous. The flag arrays must already cover
// the count returned by calcUVs_setupOffsetVariables, since offset indices lie beyond the UV
// variables.
void KRAutoRetopoAlgo::calcUVs_setupIntegerVars(ARA_SubMeshData& part) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    KRArray<int> uvs;
    for (const int v : part.edgeBlocJunctions) {
        // Junctions that are neither singular nor on the border are places where seams merely
        // meet, and they stay continuous here.
        if (singularSlot(part, v) < 0 && !KRUVCutServer::isBorderVertex(topo, v)) {
            continue;
        }
        KRUVSystemServer::uvsOfVertex(uvs, part, v);
        for (const int uv : uvs) {
            setInteger(part, 2 * uv, INTVARFLAG_BASIC_INTEGER);
            setInteger(part, 2 * uv + 1, INTVARFLAG_BASIC_INTEGER);
        }
    }
    // An integer offset makes the translation across a genus seam a whole number of grid steps.
    for (const int b : part.offsetEdgeBlocs) {
        setInteger(part, part.edgeBlocOffsetVar[b], INTVARFLAG_GENUS_REDUCTION_OffsetVar);
        setInteger(part, part.edgeBlocOffsetVar[b] + 1, INTVARFLAG_GENUS_REDUCTION_OffsetVar);
    }
    for (const int v : part.partialPoleVertices) {
        KRUVSystemServer::uvsOfVertex(uvs, part, v);
        for (const int uv : uvs) {
            setIntegerWhenContinuous(part, 2 * uv, INTVARFLAG_BASIC_INTEGER_GridPole);
            setIntegerWhenContinuous(part, 2 * uv + 1, INTVARFLAG_BASIC_INTEGER_GridPole);
        }
    }
    if (part.fbVtxFlags != nullptr) {
        addSnappingIntegerConstraintForFreezeBorder(part);
    }
}

// Pins one UV per chart at the origin, because the seam and direction relations fix a chart only
// up to a translation. Candidates are tried in order: a UV of a singular vertex, a constrained
// boundary corner, any usable boundary UV, then a corner of the chart's first face.
void KRAutoRetopoAlgo::calcUVs_addAnchors(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    const KRMeshChartsCache& charts = KRUVSystemServer::uvCharts(part);
    const KRArray<int>& chartOfUV = charts.getChartIdByVertex();
    const KRArray<int>& uvToVertex = uvSet.getUVsToVerticesCache(true);
    const int chartCount = charts.getNumCharts();
    KRArray<int> anchor(chartCount, -1);
    int anchored = 0;
    const auto offer = [&](int uv) {
        const int c = uv >= 0 && uv < chartOfUV.size() ? chartOfUV[uv] : -1;
        // The first UV offered to a chart wins, so a second singular vertex in the same chart does
        // not move the anchor.
        if (c < 0 || c >= chartCount || anchor[c] >= 0) {
            return false;
        }
        anchor[c] = uv;
        ++anchored;
        return true;
    };
    KRArray<int> uvs;
    for (int s = 0; s < part.singularVertices.size() && anchored < chartCount; ++s) {
        KRUVSystemServer::uvsOfVertex(uvs, part, part.singularVertices[s]);
        for (const int uv : uvs) {
            offer(uv);
        }
    }
    // The corner test below reads edgeUseFollowsGradU, so the flags are brought up to date first.
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    // Two constrained edges of different grid directions meet at the vertex:
    // it sits on a grid point whatever the solve.
    const auto isConstrainedCorner = [&](int v) {
        bool alongU = false;
        bool alongV = false;
        for (const int e : topo.v2e.getBloc(v)) {
            if (e >= part.constrainedEdgeFlags.size() || part.constrainedEdgeFlags[e] == 0) {
                continue;
            }
            const bool follows = KRArrayServer::isTagged(part.edgeUseFollowsGradU, topo.e2c.getBloc(e)[0]);
            alongU = alongU || follows;
            alongV = alongV || !follows;
        }
        return alongU && alongV;
    };
    for (int c = 0; c < chartCount; ++c) {
        const KRArrayByBlocs<int>& loops = charts.boundaryLoopsAsVertices[c];
        // The first pass accepts only constrained corners, the second accepts the first boundary
        // UV that is not skipped. A chart anchored through a singular vertex enters neither.
        for (int pass = 0; pass < 2 && anchor[c] < 0; ++pass) {
            for (const int uv : loops.items) {
                if (KRUVSystemServer::isSkippedUV(part, uvTopo, uv)) {
                    continue;
                }
                const int v = uv < uvToVertex.size() ? uvToVertex[uv] : -1;
                if (pass == 1 || (v >= 0 && isConstrainedCorner(v))) {
                    anchor[c] = uv;
                    break;
                }
            }
        }
        if (anchor[c] < 0) {
            // Reached by a chart that has no usable boundary UV, such as a closed one. Corner 3f
            // is the first corner of triangle f.
            anchor[c] = uvSet.getCornerIndices()[3 * charts.chartsFaceBlocs.getBloc(c)[0]];
        }
        for (int p = 0; p < 2; ++p) {
            // An equation without terms sets its variable to zero. Zero is a whole number, so the
            // anchor also agrees with a variable flagged as integer.
            ReplaceVarEquation& equation = part.replaceEquations.push_new();
            equation.var = 2 * anchor[c] + p;
            part.varToReplaceEquIndex[equation.var] = static_cast<int>(part.replaceEquations.size()) - 1;
        }
    }
    // This counts all equations present, so the anchors must be added before any seam equation.
    // Three charts give 6, provided the list was empty at the start.
    part.fixedZeroEquCount = static_cast<int>(part.replaceEquations.size());
}

// Expresses each interior side-A UV through side B: x(A[i]) = x(A[0]) + R (x(B[i]) - x(B[0])).
// These UVs then leave the solve as unknowns. The chain ends are tied separately by
// calcUVs_addSeamEndRows, and the anchors must already exist.
void KRAutoRetopoAlgo::calcUVs_addSeamInteriorEquations(ARA_SubMeshData& part, const KRArray<char>& kinds,
                                                        KRArray<KRSparseVectorDyn<double>>& rows) {
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    for (long long b = 0; b < part.edgeBlocs.getNumBlocs(); ++b) {
        const KRArray<int>& A = part.edgeBlocSideAUVs[b];
        const KRArray<int>& B = part.edgeBlocSideBUVs[b];
        // Two UVs per side are just the two ends, so there is no interior to replace. The size
        // comparison also guards the paired indexing below.
        if (kinds[b] != kSeamBlocPlain || A.empty() || A.size() != B.size() || A.size() <= 2) {
            continue;
        }
        if (part.uvSymmetric && uvsAreSkipped(part, uvTopo, {A[0], B[0]})) {
            continue;
        }
        int rotation[2][2];
        KRUVSystemServer::rotationRows(static_cast<int>(part.edgeBlocRotations[b]), rotation[0], rotation[1]);
        for (long long i = 1; i + 1 < A.size(); ++i) {
            if (part.uvSymmetric && uvsAreSkipped(part, uvTopo, {A[i], B[i]})) {
                continue;
            }
            for (int p = 0; p < 2; ++p) {
                const int var = 2 * A[i] + p;
                KRSparseVectorDyn<double> terms;
                addRotatedDifference(terms, rotation[p], B[i], B[0], 1.0);
                addCell(terms, 2 * A[0] + p, 1.0);
                if (part.varToReplaceEquIndex[var] != -1) {
                    // An anchored side-A UV cannot be replaced twice: the
                    // relation becomes a constraint row between the others.
                    addCell(terms, var, -1.0);
                    // The -1 added above turns var = terms into terms - var = 0, the form that
                    // constraint rows have.
                    normalizeRelation(part, terms);
                    // A relation left with only anchored variables says nothing more, so no empty
                    // row is stored.
                    if (!terms.cells.empty()) {
                        rows.push_new().cells.swap(terms.cells);
                    }
                    continue;
                }
                normalizeRelation(part, terms);
                ReplaceVarEquation& equation = part.replaceEquations.push_new();
                equation.var = var;
                equation.terms.cells.swap(terms.cells);
                // The map stores the position in replaceEquations, with -1 for a variable that is
                // not replaced. It has to be set together with the push, or a later bloc sharing
                // this UV would replace it a second time.
                part.varToReplaceEquIndex[var] = static_cast<int>(part.replaceEquations.size()) - 1;
            }
        }
    }
}

// Ties the two ends of each bloc with constraint rows. A bloc without an offset gets R (bN - b0) +
// a0 - aN = 0 per coordinate, which equates the end-to-end vectors of both sides and leaves the
// translation free. A genus bloc ties each end to its offset variables instead.
void KRAutoRetopoAlgo::calcUVs_addSeamEndRows(ARA_SubMeshData& part, const KRArray<char>& kinds,
                                              KRArray<KRSparseVectorDyn<double>>& rows) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    for (long long b = 0; b < part.edgeBlocs.getNumBlocs(); ++b) {
        const KRArray<int>& A = part.edgeBlocSideAUVs[b];
        const KRArray<int>& B = part.edgeBlocSideBUVs[b];
        if (kinds[b] == kSeamBlocFromFlaggedSingular || A.empty() || A.size() != B.size()) {
            continue;
        }
        const int a0 = A[0];
        const int aN = A[A.size() - 1];
        const int b0 = B[0];
        const int bN = B[B.size() - 1];
        if (part.uvSymmetric && uvsAreSkipped(part, uvTopo, {a0, aN, b0, bN})) {
            continue;
        }
        int rotation[2][2];
        KRUVSystemServer::rotationRows(static_cast<int>(part.edgeBlocRotations[b]), rotation[0], rotation[1]);
        const int offset = part.edgeBlocOffsetVar[b];
        int firstP = 0;
        int endP = 2;
        // With a partial pole cut only one coordinate is tied, chosen by the direction the edge
        // follows: row 0 when it follows U, row 1 otherwise. The other coordinate may differ
        // between the two sides.
        if (offset == 0 && kinds[b] == kSeamBlocPartialPoleCut) {
            const int corner = topo.e2c.getBloc(part.edgeBlocs.getBloc(b)[0])[0];
            firstP = _oneEdgeUseFollowsVFForGradU(part, mesh.getPositions(), mesh.getCornerIndices(), corner) ? 0 : 1;
            endP = firstP + 1;
        }
        // Anchored variables drop out in normalization, so a row can end up empty; such a row is
        // not stored.
        const auto push = [&](KRSparseVectorDyn<double>& row) {
            normalizeRelation(part, row);
            if (!row.cells.empty()) {
                rows.push_new().cells.swap(row.cells);
            }
        };
        if (offset != 0) {
            // Each end gives R b - a + offset = 0, up to four rows in all. Since both ends share
            // the same two offset variables, subtracting their rows yields the relation used for
            // blocs without an offset. With no rotation, the offset is simply a - b.
            for (const auto& ends : {std::make_pair(a0, b0), std::make_pair(aN, bN)}) {
                for (int p = 0; p < 2; ++p) {
                    KRSparseVectorDyn<double> row;
                    addCell(row, 2 * ends.second, rotation[p][0]);
                    addCell(row, 2 * ends.second + 1, rotation[p][1]);
                    addCell(row, 2 * ends.first + p, -1.0);
                    addCell(row, offset + p, 1.0);
                    push(row);
                }
            }
            continue;
        }
        for (int p = firstP; p < endP; ++p) {
            KRSparseVectorDyn<double> row;
            addRotatedDifference(row, rotation[p], bN, b0, 1.0);
            addCell(row, 2 * a0 + p, 1.0);
            addCell(row, 2 * aN + p, -1.0);
            push(row);
        }
    }
}
