// The constrained edges of a part (interpolating curves, followed borders,
// the symmetry plane) as iso-lines of the UV system: the edges that cannot
// lie on a grid line are left out, the others are split into runs of one
// grid direction on the cut mesh, and each run ties its constant coordinate
// to one reference variable (an integer one for kind 2).
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRUVSystemServer.h"

#include <cmath>

namespace {

constexpr unsigned char kIntegerIsoLineKind = 2;

// The gradient an edge use of triangle t follows, on the surface.
KRVec3f followedGradient(const ARA_SubMeshData& part, int t, bool followsU) {
    const KRVec2f& g = followsU ? part.triGradUDir[t] : part.triGradVDir[t];
    return part.triRefDirs[t] * g.x + part.triRefDirsOrtho[t] * g.y;
}

// Grid direction of an edge use leaving along w in triangle t: 0 +U, 1 +V,
// 2 -U, 3 -V, by the gradient the use follows.
int directionCode(const ARA_SubMeshData& part, int t, bool followsU, const KRVec3f& w) {
    const bool ahead = followedGradient(part, t, followsU).dot(w) > 0.0f;
    return followsU ? (ahead ? 0 : 2) : (ahead ? 1 : 3);
}

// How closely an edge use leaving along w in triangle t follows its
// gradient: the cosine of the angle between them, 0 when either is null.
float alignment(const ARA_SubMeshData& part, int t, bool followsU, const KRVec3f& w) {
    const KRVec3f d = followedGradient(part, t, followsU);
    const float lengths = d.length() * w.length();
    return lengths > 0.0f ? std::fabs(d.dot(w)) / lengths : 0.0f;
}

// A partial-pole cut among the fan's edges strictly between from and to.
bool extraCutBetween(const ARA_SubMeshData& part, const KRArray<int>& fanEdges, int from, int to) {
    for (int i = from + 1; i < to; ++i) {
        if (KRArrayServer::isTagged(part.extraCutEdgeFlags, fanEdges[i])) {
            return true;
        }
    }
    return false;
}

unsigned char kindOf(const ARA_SubMeshData& part, int e) {
    return e >= 0 && e < part.constrainedEdgeFlags.size() ? part.constrainedEdgeFlags[e] : 0;
}

void setIntegerWhenContinuous(ARA_ParamState& uv, int var) {
    if (uv.m_calcUVs_integerVarFlags[var] == 0) {
        uv.m_calcUVs_integerVarFlags[var] = KRAutoRetopoAlgo::INTVARFLAG_BASIC_INTEGER;
        uv.integerCastCoefs[var] = 1;
    }
}

// The combination a variable stands for: its equation's terms, or itself.
void appendExpression(KRSparseVectorDyn<double>& row, int var, double sign, const KRArray<int>& varToEqu,
                      const KRArray<ReplaceVarEquation>& existing, const KRArray<ReplaceVarEquation>& created,
                      bool ownEquationCounts) {
    const int k = varToEqu[var];
    const int E = static_cast<int>(existing.size());
    if (k < 0 || (k >= E && !ownEquationCounts)) {
        row.cells.push_back(KRIndexAndValueCell<double>(var, sign));
        return;
    }
    const ReplaceVarEquation& equation = k < E ? existing[k] : created[k - E];
    for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
        row.cells.push_back(KRIndexAndValueCell<double>(t.index, sign * t.value));
    }
}

}  // namespace

void KRAutoRetopoAlgo::calcUVs_excludeUngriddableCurveEdges(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& cornerVertex = mesh.getCornerIndices();
    part.interpCurvExcludedEdges.clearArray();
    part.interpCurvExcludedEdges.resize(topo.numEdges, false);
    const auto codeOf = [&](int use, int L, int towards) {
        return directionCode(part, use / 3, KRArrayServer::isTagged(part.edgeUseFollowsGradU, use),
                             p[cornerVertex[towards]] - p[L]);
    };
    const auto alignmentOf = [&](int use, int L, int towards) {
        return alignment(part, use / 3, KRArrayServer::isTagged(part.edgeUseFollowsGradU, use),
                         p[cornerVertex[towards]] - p[L]);
    };
    KRBoolArray onCurves(mesh.getNumVertices(), false);
    for (const int e : part.constrainedEdges) {
        onCurves.setBit(topo.edges[2 * e]);
        onCurves.setBit(topo.edges[2 * e + 1]);
    }
    KRArray<int> corners;
    KRArray<int> edges;
    for (int L = onCurves.findFirst(true, 0); L >= 0; L = onCurves.findFirst(true, L + 1)) {
        int start = -1;
        for (const int e : topo.v2e.getBloc(L)) {
            if (kindOf(part, e) != 0) {
                start = e;
                break;
            }
        }
        corners.clear();
        edges.clear();
        if (start < 0) {
            continue;
        }
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, mesh, L, start, true, true);
        if (corners.empty() || edges.size() < 2) {
            continue;
        }
        int code = codeOf(corners[0], L, KRUVSystemServer::nextCorner(corners[0]));
        int refIndex = 0;
        const int last = static_cast<int>(edges.size()) - 1;
        for (int k = 1; k <= last && k - 1 < corners.size(); ++k) {
            const int ek = edges[k];
            const int c = corners[k - 1];
            if (kindOf(part, ek) == 0) {
                if (KRArrayServer::isTagged(part.cutEdges, ek) && ek < part.edgeJumpsForGradU.size()) {
                    const bool forward = topo.e2c.getBloc(ek)[0] == KRUVSystemServer::prevCorner(c);
                    const int j = forward ? part.edgeJumpsForGradU[ek] : -part.edgeJumpsForGradU[ek];
                    code = (code - j + 400) % 4;
                }
                continue;
            }
            // Two runs leaving L in one grid direction hold the same iso-value
            // at L, so all the triangles between them collapse onto one
            // line. A partial-pole cut between them does not part them: its
            // one-edge seam ties the two sides of L to the same value
            // (elk at 5,000 quads: 40 UV triangles of such a wedge folded
            // and flat, 2 faces turned over).
            if (codeOf(KRUVSystemServer::prevCorner(c), L, KRUVSystemServer::prevCorner(c)) == code &&
                !discriminateGridPoleOrGridCut(mesh, L, refIndex, k, corners, edges)) {
                // Across a cut either run may be the one ended short of L:
                // keep the one closer to its grid direction, so that a
                // mirrored fan is parted on its mirrored side (Suzanne's
                // ears at 300 quads: parting by the fan's turning order left
                // one side's run and a result vertex 2.4 % of the diagonal
                // off the surface).
                int parted = ek;
                if (extraCutBetween(part, edges, refIndex, k) &&
                    alignmentOf(corners[refIndex], L, KRUVSystemServer::nextCorner(corners[refIndex])) <
                        alignmentOf(KRUVSystemServer::prevCorner(c), L, KRUVSystemServer::prevCorner(c))) {
                    parted = edges[refIndex];
                }
                part.interpCurvExcludedEdges.setBit(parted);
            }
            if (k != last && k < corners.size()) {
                code = codeOf(corners[k], L, KRUVSystemServer::nextCorner(corners[k]));
                refIndex = k;
            }
        }
    }
}

void KRAutoRetopoAlgo::setupIntegerVars_forInterpCurvEdges(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    const KRArray<int>& uvToVertex = uvSet.getUVsToVerticesCache(true);
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    calcUVs_excludeUngriddableCurveEdges(part);
    part.interpCurvUVEdgeKind.clear();
    part.interpCurvUVEdgeKind.resize(uvTopo.numEdges, 0);
    KRArray<int> byFlag[2];
    KRArray<int> uvEdges;
    for (const int e : part.constrainedEdges) {
        if (part.interpCurvExcludedEdges.getBit(e)) {
            continue;
        }
        uvEdges.clear();
        uvSet.getEdgesUVFromEdgeInd(uvEdges, e);
        for (const int ue : uvEdges) {
            if (part.interpCurvUVEdgeKind[ue] != 0) {
                continue;
            }
            part.interpCurvUVEdgeKind[ue] = part.constrainedEdgeFlags[e];
            byFlag[KRArrayServer::isTagged(part.edgeUseFollowsGradU, uvTopo.e2c.getBloc(ue)[0]) ? 1 : 0].push_back(ue);
        }
    }
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    KRArrayByBlocs<int> runs;
    part.interpCurvBlocCoord.clear();
    KRArray<KRArray<int>> chainRuns;
    for (int f = 0; f < 2; ++f) {
        KRArrayByBlocs<int> chainEdges;
        KRArrayByBlocs<int> chainVertices;
        KRMeshTopoAlgo::GroupConnectedEdgesDatas datas;
        KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(chainEdges, chainVertices, byFlag[f], uvSet, datas);
        for (long long b = 0; b < chainEdges.getNumBlocs(); ++b) {
            const KRStaticArray<const int> chain = chainEdges.getBloc(b);
            const KRStaticArray<const int> vertices = chainVertices.getBloc(b);
            if (chain.empty() || vertices.size() != chain.size() + 1) {
                continue;
            }
            if (symmetryOn && KRArrayServer::isTagged(part.symmetrySkipTris, uvTopo.e2c.getBloc(chain[0])[0] / 3)) {
                continue;
            }
            const auto codeOf = [&](long long i) {
                const int use = uvTopo.e2c.getBloc(chain[i])[0];
                const KRVec3f step = p[uvToVertex[vertices[i + 1]]] - p[uvToVertex[vertices[i]]];
                return directionCode(part, use / 3, f == 1, step);
            };
            const int firstCode = codeOf(0);
            int code = firstCode;
            chainRuns.clear();
            chainRuns.push_new();
            for (long long i = 0; i < chain.size(); ++i) {
                const int c = codeOf(i);
                if (c != code) {
                    part.uvIntegerVertices.push_back(uvToVertex[vertices[i]]);
                    chainRuns.push_new();
                    code = c;
                }
                chainRuns.back().push_back(chain[i]);
            }
            const bool closed = vertices[0] == vertices[vertices.size() - 1];
            if (closed && code == firstCode && chainRuns.size() > 1) {
                // The closing run continues the chain's first run.
                KRArray<int>& head = chainRuns.front();
                chainRuns.back().insert(chainRuns.back().end(), head.begin(), head.end());
                head.swap(chainRuns.back());
                chainRuns.pop_back();
            }
            for (const KRArray<int>& r : chainRuns) {
                runs.addBloc(r);
                part.interpCurvBlocCoord.push_back(static_cast<char>(f));
            }
        }
    }
    part.interpCurvEdgeBlocs.swap(runs);
}

void KRAutoRetopoAlgo::buildReplEqu_forInterpCurvEdges(ARA_SubMeshData& part, KRArray<ReplaceVarEquation>& newEqs,
                                                       KRSparseMatrixDyn<double>& rows, KRArray<int>& curveVars,
                                                       const KRArray<ReplaceVarEquation>& existing,
                                                       KRArray<int>& varToReplaceEquIndex) {
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    const long long blocs = part.interpCurvEdgeBlocs.getNumBlocs();
    rows.rowMajor = true;
    rows.lines.reserve(rows.lines.size() + blocs);
    part.interpCurvBlocRefVar.clear();
    part.interpCurvBlocRefVar.resize(blocs, -1);
    const int E = static_cast<int>(existing.size());
    KRBoolArray seen(uvSet.getNumUVCoords(), false);
    KRArray<int> uvs;
    for (long long b = 0; b < blocs; ++b) {
        const KRStaticArray<const int> bloc = part.interpCurvEdgeBlocs.getBloc(b);
        if (part.interpCurvBlocCoord[b] == -1 || bloc.empty()) {
            continue;
        }
        long long first = 0;
        long long end = bloc.size();
        const auto excluded = [&](int uvEdge) {
            return KRArrayServer::isTagged(part.interpCurvExcludedEdges, uvSet.getFirstEdge3DFromEdgeUVInd(uvEdge));
        };
        if (excluded(bloc[first])) {
            ++first;
        }
        if (first < end && excluded(bloc[end - 1])) {
            --end;
        }
        if (first >= end) {
            continue;
        }
        uvs.clear();
        for (long long i = first; i < end; ++i) {
            for (int k = 0; k < 2; ++k) {
                const int uv = uvTopo.edges[2 * bloc[i] + k];
                if (!seen.getBit(uv)) {
                    seen.setBit(uv);
                    uvs.push_back(uv);
                }
            }
        }
        for (const int uv : uvs) {
            seen.clearBit(uv);
        }
        const int c = part.interpCurvBlocCoord[b];
        int r = c + 2 * uvs[0];
        for (const int uv : uvs) {
            if (varToReplaceEquIndex[c + 2 * uv] == -1) {
                r = c + 2 * uv;
                part.interpCurvBlocRefVar[b] = r;
                break;
            }
        }
        const bool integer = part.interpCurvUVEdgeKind[bloc[first]] == kIntegerIsoLineKind;
        if (integer) {
            setIntegerWhenContinuous(part, r);
        }
        for (const int uv : uvs) {
            const int x = c + 2 * uv;
            if (x == r) {
                continue;
            }
            if (integer) {
                setIntegerWhenContinuous(part, x);
            }
            if (varToReplaceEquIndex[x] == -1) {
                ReplaceVarEquation& equation = newEqs.push_new();
                equation.var = x;
                equation.terms.cells.push_back(KRIndexAndValueCell<double>(r, 1.0));
                varToReplaceEquIndex[x] = E + static_cast<int>(newEqs.size()) - 1;
                continue;
            }
            KRSparseVectorDyn<double>& row = rows.lines.push_new();
            appendExpression(row, x, 1.0, varToReplaceEquIndex, existing, newEqs, false);
            appendExpression(row, r, -1.0, varToReplaceEquIndex, existing, newEqs, true);
            row.reorderAndAddAfterSomePush();
            if (curveVars.empty() || curveVars.back() != r) {
                curveVars.push_back(r);
            }
        }
    }
    if (!newEqs.empty()) {
        ApplyReplEquOptions options;
        options.equationOffset = E;
        applyReplaceEquations(newEqs, newEqs, varToReplaceEquIndex, options);
    }
    rows.nRows = static_cast<int>(rows.lines.size());
    rows.nCols = static_cast<int>(varToReplaceEquIndex.size());
}
