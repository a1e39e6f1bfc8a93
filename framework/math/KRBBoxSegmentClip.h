#pragma once

// Segment clipping shared by KRBBox3f and KRBBox2f; only their source files
// include it.
//
// Clips the segment a->b (N coordinates each) to the box [lo, hi], axis by
// axis: an end outside a bound is moved onto it along the segment, keeping
// track of the entry parameter s and the exit parameter e along the original
// segment. Comparisons are strict, so a segment lying in a face's plane is
// inside, and a segment parallel to an axis never divides by zero. True, with
// s and e written, when part of the segment lies in the box; false, s and e
// untouched, when it misses the box or a coordinate is NaN (which would make
// every comparison fail and the segment look inside).
template <int N>
bool krClipSegmentToBox(const float* lo, const float* hi, const float* a, const float* b, float& sOut, float& eOut) {
    float P[N];
    float Q[N];
    float D[N];
    for (int k = 0; k < N; ++k) {
        if (a[k] != a[k] || b[k] != b[k]) {
            return false;
        }
        P[k] = a[k];
        Q[k] = b[k];
        D[k] = b[k] - a[k];
    }
    float s = 0.0f;
    float e = 1.0f;
    float r = 1.0f;
    for (int k = 0; k < N; ++k) {
        bool moved = false;
        float t = 0.0f;
        if (P[k] < lo[k]) {
            if (Q[k] < lo[k]) {
                return false;
            }
            t = (lo[k] - P[k]) / D[k];
            moved = true;
        } else if (P[k] > hi[k]) {
            if (Q[k] > hi[k]) {
                return false;
            }
            t = (hi[k] - P[k]) / D[k];
            moved = true;
        }
        if (moved) {
            for (int i = 0; i < N; ++i) {
                P[i] += t * D[i];
                D[i] = Q[i] - P[i];
            }
            s += t * r;
            r -= t * r;
        }
        moved = false;
        if (Q[k] < lo[k]) {
            t = (lo[k] - Q[k]) / D[k];
            moved = true;
        } else if (Q[k] > hi[k]) {
            t = (hi[k] - Q[k]) / D[k];
            moved = true;
        }
        if (moved) {
            for (int i = 0; i < N; ++i) {
                Q[i] += t * D[i];
                D[i] = Q[i] - P[i];
            }
            e += t * r;
            r += t * r;
        }
    }
    // Infinite coordinates can still turn the parameters into NaN.
    if (s != s || e != e) {
        return false;
    }
    sOut = s;
    eOut = e;
    return true;
}
