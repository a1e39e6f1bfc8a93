#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRIndexAndValueCell.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <cstring>

// The lines of a KRSparseMatrixDyn copied side by side into one block, each
// line in a slot with a little room to grow, for the products of the local
// conjugate gradient: reading a line is then one offset and the cells next
// to those of the neighbouring lines, where the matrix's own lines are each
// a heap array of its own (one more dependent load per line, scattered over
// the heap). The cells are the lines' cells in their order, so a product
// over the copy adds exactly what a product over the matrix adds. A cell
// takes 12 bytes instead of the matrix's 16 (no padding after the index):
// the products wait on the memory their lines fill, not on arithmetic.
//
// The copy does not follow the matrix by itself: whoever changes a line
// calls refreshLine (or build for all of them). A refreshed line that
// outgrows its slot moves to the end of the block; once the abandoned slots
// hold as many cells as the live ones, the block is laid out afresh.
template <typename T>
class KRFlatSparseRows {
public:
    // A line's entry without padding: the value's bytes follow the index
    // and are read by copy (an unaligned load).
    struct Cell {
        int index = 0;
        unsigned char valueBytes[sizeof(T)] = {};

        T value() const {
            T v;
            std::memcpy(&v, valueBytes, sizeof(T));
            return v;
        }
    };

    // Copies every line of m.
    void build(const KRSparseMatrixDyn<T>& m);
    // Copies line `line` of m again; a line outside the copy (or beyond m's
    // lines) copies everything again.
    void refreshLine(const KRSparseMatrixDyn<T>& m, int line);
    // Forgets everything (lineCount() 0).
    void clear();

    long long lineCount() const { return m_slots.size(); }
    // Ask the memory for a line's slot, and for the first cells of a line
    // whose slot was asked for earlier: the local product walks its lines
    // in an order no hardware prefetcher follows (the order in which the
    // product before reached them) and otherwise waits on every slot and
    // every line. Hints only; `line` must be below lineCount().
    void prefetchSlot(long long line) const { prefetch(m_slots.data() + line); }
    void prefetchCells(long long line) const { prefetch(lineBegin(line)); }
    const Cell* lineBegin(long long line) const { return m_cells.data() + m_slots[line].start; }
    const Cell* lineEnd(long long line) const { return lineBegin(line) + m_slots[line].length; }
    // Whether the copy holds exactly the lines of m.
    bool sameAs(const KRSparseMatrixDyn<T>& m) const;

private:
    static void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(address);
#else
        static_cast<void>(address);
#endif
    }

    struct Slot {
        long long start = 0;
        int length = 0;
        int capacity = 0;
    };
    static int roomFor(long long length);
    void copyInto(const Slot& slot, const KRSparseVectorDyn<T>& line);

    KRArray<Slot> m_slots;
    KRArray<Cell> m_cells;
    long long m_abandoned = 0;
};

extern template class KRFlatSparseRows<double>;
