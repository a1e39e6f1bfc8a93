#pragma once

// The mapping between a slider's value range and the pixels of its line,
// linear or logarithmic. minPix and maxPix are the pixels of min and max.
//
// Logarithmic with min > 0: equal ratios of value take equal lengths.
// Logarithmic with min <= 0: the range is shifted so that min lands on 0.1
// and mapped as above; min itself sits exactly at minPix. The two mappings
// are inverse on every branch.

// min equal to max gives minPix. A value outside the range gives a pixel
// outside the span (no clamping, but never beyond half the int range); on a
// logarithmic scale with min > 0, a value of 0 or below gives minPix, and a
// NaN value gives minPix on every scale.
int valueToPixel(float value, float min, float max, int minPix, int maxPix, bool log);

// An empty span (minPix equal to maxPix) gives min. On the shifted
// logarithmic scale the result never exceeds max.
float pixelToValue(int pix, int minPix, int maxPix, float min, float max, bool log);
