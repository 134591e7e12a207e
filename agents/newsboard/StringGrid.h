#pragma once

#include <QTableWidget>

#include <functional>

class QPainter;

namespace newsboard {

// A string grid addressed as (column, row) with row 0 as its fixed header row: the header
// stays in place however many rows follow. Columns before fixedColumns() are drawn like the
// header. After a cell is drawn, the draw-cell handler may paint over it.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    using DrawCell = std::function<void(QPainter& painter, int col, int row, const QRect& rect)>;

    StringGrid(int columns, int fixedColumns, QWidget* parent = nullptr);

    // Rows counting the header row; never fewer than 1.
    int rowCountWithHeader() const { return rowCount() + 1; }
    void setRowCountWithHeader(int rows);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    // The grid row of the current cell, 0 when there is none.
    int currentGridRow() const { return currentRow() < 0 ? 0 : currentRow() + 1; }
    int fixedColumns() const { return m_fixedColumns; }
    void setDrawCell(DrawCell handler) { m_drawCell = std::move(handler); }

    // The width inside the frame and the vertical scroll bar.
    int clientWidth() const;

private:
    class Delegate;
    friend class Delegate;
    int m_fixedColumns;
    DrawCell m_drawCell;
};

}  // namespace newsboard
