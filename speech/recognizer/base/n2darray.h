#pragma once
// N2DArray<T>: a two-dimensional array made of rows of equal length.
#include "base/narray.h"

template <class T>
class N2DArray : public NArray<NArray<T>> {
public:
    N2DArray() : m_nRows(0), m_nColumns(0) {}

    // Records both counts, then sizes the row array and every row, first to last.
    void resize(unsigned int const& rows, unsigned int const& columns) {
        m_nRows = rows;
        m_nColumns = columns;
        NArray<NArray<T>>::resize(rows);
        for (unsigned int r = 0; r < rows; ++r)
            (*this)[r].resize(columns);
    }
    using NArray<NArray<T>>::resize;

    unsigned int rows() const { return m_nRows; }
    unsigned int columns() const { return m_nColumns; }

private:
    unsigned int m_nRows;
    unsigned int m_nColumns;
};
