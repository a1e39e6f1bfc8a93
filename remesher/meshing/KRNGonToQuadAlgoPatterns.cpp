/*
 * Cuts a face in place by fixed patterns, each of which adds one or two vertices inside the face
 * and hands the pieces to replaceFace. A pattern takes its corners as item indices into the face
 * list, places a vertex, records weighted source vertices for it and closes that record before
 * going on. The pieces are read through FaceCorners, which refers to the live list, so they are
 * complete before replaceFace changes it. Neighbouring pieces share their cut edges and keep the
 * turning direction of the face.
 */
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <initializer_list>

namespace {

// Item indices of one face of the list, forward and wrapping.
class FaceCorners {
public:
    FaceCorners(const KRArrayByBlocs<int>& faces, int face)
        : m_faces(faces), m_start(faces.offsets[face]), m_n(faces.offsets[face + 1] - m_start) {}

    int n() const { return m_n; }
    // The second modulo lifts a negative remainder: with m_n = 6, one step back from the first
    // item gives -1, then 5, the last item.
    int step(int item, int steps) const { return m_start + (((item - m_start + steps) % m_n) + m_n) % m_n; }
    int vertex(int item) const { return m_faces.items[item]; }
    // The vertices of the items from..to (both included), after head and
    // followed by tail.
    KRArray<int> run(std::initializer_list<int> head, int from, int to, std::initializer_list<int> tail) const {
        KRArray<int> out(head);
        // The end test comes after the push, so from == to yields one vertex.
        for (int c = from;; c = step(c, 1)) {
            out.push_back(vertex(c));
            if (c == to) {
                break;
            }
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }

private:
    const KRArrayByBlocs<int>& m_faces;
    int m_start;
    int m_n;
};

KRArrayByBlocs<int> blocsOf(std::initializer_list<KRArray<int>> faces) {
    KRArrayByBlocs<int> blocs;
    blocs.clear();
    for (const KRArray<int>& face : faces) {
        blocs.addBloc(face);
    }
    return blocs;
}

KRVec3f unit(KRVec3f v) {
    v.normalize();
    return v;
}

}  // namespace

int KRNGonToQuadAlgo::doCornerChaussette_F999F(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                                               int f0, int c1, int c2, int c3, int f4) {
    const FaceCorners corners(faces, face);
    const KRVec3f p2 = getVertexPos(corners.vertex(c2));
    // From c2, go along the side to c3 by the length of edge f0-c1, and along the side to c1 by
    // the length of edge c3-f4, which closes a near parallelogram over the corner.
    const KRVec3f position = p2 +
                             unit(getVertexPos(corners.vertex(c3)) - p2) *
                                 (getVertexPos(corners.vertex(f0)) - getVertexPos(corners.vertex(c1))).length() +
                             unit(getVertexPos(corners.vertex(c1)) - p2) *
                                 (getVertexPos(corners.vertex(f4)) - getVertexPos(corners.vertex(c3))).length();
    const int added = newVertex_start(position);
    // The weights 1 + 1 - 1 + 1 - 1 add up to 1, as an affine combination needs.
    newVertex_addFromVerticesItem(corners.vertex(c2), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(f0), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(c1), -1.0f);
    newVertex_addFromVerticesItem(corners.vertex(f4), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(c3), -1.0f);
    closeNewVertexSources();

    // Two quads meet at c2 and the rest keeps n - 2 corners, so a face of 6 becomes three quads.
    replaceFace(faces, extra, face,
                blocsOf({corners.run({}, f0, c2, {added}), corners.run({}, c2, f4, {added}),
                         corners.run({}, f4, f0, {added})}));
    return 1;
}

int KRNGonToQuadAlgo::doChaussette_9FxF9(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a,
                                         int b) {
    const FaceCorners corners(faces, face);
    const int afterA = corners.step(a, 1);
    const int beforeA = corners.step(a, -1);
    const int afterB = corners.step(b, 1);
    const int beforeB = corners.step(b, -1);
    auto pos = [&](int item) { return getVertexPos(corners.vertex(item)); };

    // The new vertex leaves the side at afterA and runs parallel to the edge from a to beforeA, at
    // 0.6 of its length.
    const int n1 = newVertex_start(pos(afterA) + (pos(beforeA) - pos(a)) * 0.6f);
    newVertex_addFromVerticesItem(corners.vertex(afterA), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(beforeA), 0.6f);
    newVertex_addFromVerticesItem(corners.vertex(a), -0.6f);
    closeNewVertexSources();
    const int n2 = newVertex_start(pos(beforeB) + (pos(afterB) - pos(b)) * 0.6f);
    newVertex_addFromVerticesItem(corners.vertex(beforeB), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(afterB), 0.6f);
    newVertex_addFromVerticesItem(corners.vertex(b), -0.6f);
    closeNewVertexSources();

    // With t steps from a to b, the pieces have t + 1, 4, n - t + 1 and 4 corners: t = 3 and n = 8
    // give 4, 4, 6 and 4.
    replaceFace(
        faces, extra, face,
        blocsOf({corners.run({}, afterA, beforeB, {n2, n1}), corners.run({}, b, afterB, {n2, corners.vertex(beforeB)}),
                 corners.run({n1, n2}, afterB, beforeA, {}),
                 corners.run({}, a, afterA, {n1, corners.vertex(beforeA)})}));
    return 1;
}

int KRNGonToQuadAlgo::doCornerChaussette_F9F(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                                             int a, int b, int c) {
    const FaceCorners corners(faces, face);
    // a + c - b is the fourth corner of the parallelogram on b.
    const int added = newVertex_start(getVertexPos(corners.vertex(a)) + getVertexPos(corners.vertex(c)) -
                                      getVertexPos(corners.vertex(b)));
    newVertex_addFromVerticesItem(corners.vertex(b), -1.0f);
    newVertex_addFromVerticesItem(corners.vertex(a), 1.0f);
    newVertex_addFromVerticesItem(corners.vertex(c), 1.0f);
    closeNewVertexSources();
    // The halving rounds down: with n = 7 the two remaining pieces get 4 and 5 corners, with n = 6
    // both get 4.
    const int opposite = corners.step(b, corners.n() / 2);

    replaceFace(faces, extra, face,
                blocsOf({corners.run({}, a, c, {added}), corners.run({}, c, opposite, {added}),
                         corners.run({}, opposite, a, {added})}));
    return 1;
}
