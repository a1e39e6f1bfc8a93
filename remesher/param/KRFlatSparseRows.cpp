#include "remesher/param/KRFlatSparseRows.h"

namespace {

// Room each slot keeps beyond its line: the rounding rounds of the cross
// field add a cell to many of the lines they touch. Without room, half the
// lines of the 52k-triangle sphere's rounding moved to the end of the block,
// away from their neighbours; with one cell 6 % of them did, and a second
// cell costs more memory read by every product than the few moves it saves.
constexpr long long kSlack = 1;

}  // namespace

template <typename T>
int KRFlatSparseRows<T>::roomFor(long long length) {
    return static_cast<int>(length + kSlack);
}

template <typename T>
void KRFlatSparseRows<T>::copyInto(const Slot& slot, const KRSparseVectorDyn<T>& line) {
    Cell* out = m_cells.data() + slot.start;
    for (const KRIndexAndValueCell<T>& c : line.cells) {
        out->index = c.index;
        std::memcpy(out->valueBytes, &c.value, sizeof(T));
        ++out;
    }
}

template <typename T>
void KRFlatSparseRows<T>::build(const KRSparseMatrixDyn<T>& m) {
    const long long n = m.lines.size();
    long long total = 0;
    for (const KRSparseVectorDyn<T>& line : m.lines) {
        total += roomFor(line.cells.size());
    }
    KRArray<Slot> slots(n);
    KRArray<Cell> cells(total);
    m_slots.swap(slots);
    m_cells.swap(cells);
    m_abandoned = 0;
    long long at = 0;
    for (long long i = 0; i < n; ++i) {
        Slot& slot = m_slots[i];
        slot.start = at;
        slot.length = static_cast<int>(m.lines[i].cells.size());
        slot.capacity = roomFor(slot.length);
        copyInto(slot, m.lines[i]);
        at += slot.capacity;
    }
}

template <typename T>
void KRFlatSparseRows<T>::refreshLine(const KRSparseMatrixDyn<T>& m, int line) {
    if (line < 0 || line >= m_slots.size() || line >= m.lines.size()) {
        build(m);
        return;
    }
    const KRSparseVectorDyn<T>& source = m.lines[line];
    Slot& slot = m_slots[line];
    const long long length = source.cells.size();
    if (length > slot.capacity) {
        if (m_abandoned + slot.capacity > m_cells.size() / 2) {
            build(m);
            return;
        }
        m_abandoned += slot.capacity;
        slot.start = m_cells.size();
        slot.capacity = roomFor(length);
        m_cells.resize(m_cells.size() + slot.capacity);
    }
    slot.length = static_cast<int>(length);
    copyInto(slot, source);
}

template <typename T>
void KRFlatSparseRows<T>::clear() {
    m_slots.clear();
    m_cells.clear();
    m_abandoned = 0;
}

template <typename T>
bool KRFlatSparseRows<T>::sameAs(const KRSparseMatrixDyn<T>& m) const {
    if (m.lines.size() != m_slots.size()) {
        return false;
    }
    for (long long i = 0; i < m_slots.size(); ++i) {
        const KRArray<KRIndexAndValueCell<T>>& cells = m.lines[i].cells;
        if (cells.size() != m_slots[i].length) {
            return false;
        }
        const Cell* copy = lineBegin(i);
        for (long long k = 0; k < cells.size(); ++k) {
            if (cells[k].index != copy[k].index || !(cells[k].value == copy[k].value())) {
                return false;
            }
        }
    }
    return true;
}

template class KRFlatSparseRows<double>;
