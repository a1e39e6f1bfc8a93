#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

// One level of a KRProgressBar: the share of the whole work it was given,
// divided into weighted steps in the level's own units. The bar creates,
// fills and deletes its levels; callers read them through the bar.
class KRProgressBarLevel {
public:
    // Every level keeps room for this many declared steps from its creation,
    // so ordinary phases never grow the array.
    static constexpr long long kReservedDeclaredSteps = 10;

    KRProgressBarLevel() { declaredSteps.reserve(kReservedDeclaredSteps); }

    // Sum of the sizes of the finished steps, at most stepsSum.
    float stepsDone = 0.0f;
    // Size of the step now running.
    float stepSize = 0.0f;
    // Total of the level's units.
    float stepsSum = 0.0f;
    // The level counts whole steps: its text shows " (done/sum)".
    bool integralSteps = false;
    // Where the level starts on the global [0, 1] scale, and the share of
    // that scale it covers.
    float globalStart = 0.0f;
    float globalSpan = 0.0f;
    // Step sizes declared in advance, and the index of the declared step now
    // running (-1 once the declaration is closed, before the first step).
    KRArray<float> declaredSteps;
    int declaredIndex = 0;
    // The level's current text: prefixText plus, for counted levels, the step
    // counter.
    KRStringC text;
    // The parent's text at creation followed by " > ", plus whatever
    // setNewLevelText appended.
    KRStringC prefixText;
};
