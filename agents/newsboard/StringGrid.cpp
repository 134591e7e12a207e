/*
 * Maps a grid whose row 0 is the header onto a QTableWidget, which does not count its header as a
 * row: row 0 lives in the horizontal header items and grid row n in table row n - 1. Cell reads,
 * writes and row counts make that shift, and the delegate undoes it before it calls the draw-cell
 * handler, so callers see grid rows throughout.
 */
#include "agents/newsboard/StringGrid.h"

#include "platform/forms/AccessibleText.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace newsboard {

class StringGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() < m_grid->m_fixedColumns) {
            // Fixed cells take the header's face and are never shown as selected.
            painter->fillRect(option.rect, option.palette.button());
            painter->setPen(option.palette.color(QPalette::ButtonText));
            painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        // The handler runs for fixed and ordinary cells alike, on top of the finished cell. Save
        // and restore keep its painter changes from leaking into the next cell.
        if (m_grid->m_drawCell) {
            painter->save();
            m_grid->m_drawCell(*painter, index.column(), index.row() + 1, option.rect);
            painter->restore();
        }
    }

private:
    StringGrid* m_grid;
};

StringGrid::StringGrid(int columns, int fixedColumns, QWidget* parent)
    : QTableWidget(0, columns, parent), m_fixedColumns(fixedColumns)
{
    setItemDelegate(new Delegate(this));
    // Each column gets its header item here, because setCell writes to row 0 without testing that
    // the item exists.
    for (int col = 0; col < columns; ++col)
        setHorizontalHeaderItem(col, new QTableWidgetItem());
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
}

void StringGrid::setRowCountWithHeader(int rows)
{
    // Counts of 0 and 1 both leave just the header; 2 gives one table row.
    setRowCount(qMax(rows, 1) - 1);
}

QString StringGrid::cell(int col, int row) const
{
    if (row == 0)
        return horizontalHeaderItem(col) ? horizontalHeaderItem(col)->text() : QString();
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

namespace {

// A screen reader reads the cell's text without the blanks that place it (a title indented past
// its icon).
void setCellText(QTableWidgetItem& it, const QString& text)
{
    it.setText(text);
    const QString readable = platform::readableText(text);
    // When nothing was stripped the role is left empty, and accessibility falls back to the
    // displayed text.
    it.setData(Qt::AccessibleTextRole, readable == text ? QVariant() : QVariant(readable));
}

}  // namespace

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (row == 0) {
        setCellText(*horizontalHeaderItem(col), text);
        return;
    }
    if (QTableWidgetItem* it = item(row - 1, col)) {
        setCellText(*it, text);
        return;
    }
    // Table items are made on the first write to a cell, including the first after clearContents
    // has deleted them. setItem hands the new item to the table, which then owns it.
    auto* it = new QTableWidgetItem;
    setCellText(*it, text);
    if (col < m_fixedColumns)
        it->setTextAlignment(Qt::AlignCenter);
    setItem(row - 1, col, it);
}

int StringGrid::clientWidth() const
{
    return viewport()->width();
}

}  // namespace newsboard
