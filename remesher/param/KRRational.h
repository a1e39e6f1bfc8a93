#pragma once

// A small exact fraction num / den.
struct KRRational {
    int num = 0;
    int den = 1;
};
