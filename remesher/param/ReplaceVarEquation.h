#pragma once

#include "remesher/param/KRSparseVectorDyn.h"

// One replace equation of a constrained system: variable `var` equals the
// linear combination `terms` (value times variable per cell) of other
// variables; empty terms fix it at 0. var = -1 marks an equation that carries
// no replacement, which every consumer skips.
//
// The producers keep every set free of chains: no cell of an equation names
// a variable replaced by an equation of the same set, so one substitution
// pass removes every replaced variable.
struct ReplaceVarEquation {
    int var = -1;
    KRSparseVectorDyn<double> terms;

    void swap(ReplaceVarEquation& other) noexcept {
        const int v = var;
        var = other.var;
        other.var = v;
        terms.cells.swap(other.terms.cells);
    }
};
