// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/entry_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>

#include <algorithm>
#include <climits>

namespace book {

namespace {
// Header captions as UTF-8 and starting widths per column; column 0 starts at width 0 and is also
// hidden.
const char* const kTitles[4] = {"ID", "用户名", "口令", "备注"};
constexpr int kWidths[4] = {0, 120, 120, 227};
}  // namespace

// The text bytes are wiped before the buffer is freed.
EntryTexts::~EntryTexts()
{
    store::wipeText(bytes_);
}

EntryTexts::EntryTexts(EntryTexts&& other) noexcept
    : bytes_(std::move(other.bytes_)), cells_(std::move(other.cells_))
{
    // A short text is copied out of the other's own bytes, not moved: those are wiped here.
    store::wipeText(other.bytes_);
    other.bytes_.clear();
    other.cells_.clear();
}

// Own bytes are wiped before they are replaced. The source is then wiped and emptied as in the
// move constructor, so no cell can be read from it afterwards.
EntryTexts& EntryTexts::operator=(EntryTexts&& other) noexcept
{
    if (this != &other) {
        store::wipeText(bytes_);
        bytes_ = std::move(other.bytes_);
        cells_ = std::move(other.cells_);
        store::wipeText(other.bytes_);
        other.bytes_.clear();
        other.cells_.clear();
    }
    return *this;
}

void EntryTexts::reserve(std::size_t rows, std::size_t bytes)
{
    // Four spans per row. Only the span list can be sized from a row count, so the byte capacity
    // is passed separately.
    cells_.reserve(rows * 4);
    bytes_.reserve(bytes);
}

void EntryTexts::add(std::string_view utf8)
{
    // A cell's span starts at the buffer's current end: adding "ab" then "cde" gives spans {0, 2}
    // and {2, 3}.
    cells_.push_back({bytes_.size(), utf8.size()});
    bytes_.append(utf8);
}

QString EntryTexts::cell(std::size_t row, int column) const
{
    // rowCount counts only full groups of four. After ten cells, rows 0 and 1 exist, and the last
    // two cells stay out of reach until two more are added.
    if (row >= rowCount() || column < 0 || column > 3)
        return {};
    const Span s = cells_[row * 4 + static_cast<std::size_t>(column)];
    return QString::fromUtf8(bytes_.data() + s.offset, static_cast<qsizetype>(s.length));
}

std::string_view EntryTexts::bytes(std::size_t row, int column) const
{
    if (row >= rowCount() || column < 0 || column > 3)
        return {};
    const Span s = cells_[row * 4 + static_cast<std::size_t>(column)];
    return std::string_view(bytes_).substr(s.offset, s.length);
}

namespace {

// Flattens the rows into one buffer cell by cell, converting each cell to UTF-8. The byte size is
// not known ahead, so the buffer grows as it fills.
EntryTexts textsOf(const std::vector<EntryRow>& rows)
{
    EntryTexts texts;
    texts.reserve(rows.size(), 0);
    for (const EntryRow& row : rows)
        for (const QString& cell : row)
            texts.add(cell.toStdString());
    return texts;
}

}  // namespace

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.rowCount());
}

int EntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    // The column is checked in EntryTexts::cell, which gives the empty text when it is out of
    // range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Accessibility tools get the same text as the screen.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return rows_.cell(static_cast<std::size_t>(index.row()), index.column());
    return {};
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Alignment applies to every horizontal section, but a caption only to the four known ones.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromUtf8(kTitles[section]);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void EntryModel::appendRow(const EntryRow& row)
{
    const int at = rowCount();
    // The four cells are appended between the begin and end calls, so attached views see a
    // complete row.
    beginInsertRows({}, at, at);
    for (const QString& cell : row)
        rows_.add(cell.toStdString());
    endInsertRows();
}

void EntryModel::setRows(const std::vector<EntryRow>& rows)
{
    setRows(textsOf(rows));
}

// The old rows are wiped by the move assignment inside the reset, so views never see a
// half-replaced buffer.
void EntryModel::setRows(EntryTexts rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void EntryModel::clear()
{
    // Moving an empty set in wipes and frees the old bytes.
    setRows(EntryTexts());
}

QString EntryModel::cellText(int row, int column) const
{
    return row < 0 ? QString() : rows_.cell(static_cast<std::size_t>(row), column);
}

std::string_view EntryModel::cellBytes(int row, int column) const
{
    return row < 0 ? std::string_view() : rows_.bytes(static_cast<std::size_t>(row), column);
}

EntryList::EntryList(QWidget* parent) : QTreeView(parent), model_(new EntryModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // keeps a 10,000-row reset cheap
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    QHeaderView* h = header();
    // Columns are fixed and cannot be sorted. A minimum section size of 0 lets column 0 keep its
    // width of 0.
    h->setSectionsClickable(false);
    h->setSectionsMovable(false);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c)
        setColumnWidth(c, kWidths[c]);
    // The number stays in the list for the statements, never on screen.
    h->setSectionHidden(0, true);

    // Black on white, and the selection still shows while another control has the focus.
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
    }
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void EntryList::appendRow(const EntryRow& row)
{
    model_->appendRow(row);
}

void EntryList::setRows(const std::vector<EntryRow>& rows)
{
    model_->setRows(rows);
    afterReset();
}

void EntryList::setRows(EntryTexts rows)
{
    model_->setRows(std::move(rows));
    afterReset();
}

void EntryList::clear()
{
    model_->clear();
    afterReset();
}

void EntryList::afterReset()
{
    // A fresh load starts at its first rows; the view would keep the old scroll position.
    scrollToTop();
    // Laid out now, the rows are painted once with the rest of the window. Left to the view, the
    // layout runs inside the next paint and asks for a second paint of the whole list.
    executeDelayedItemsLayout();
}

int EntryList::rowCount() const
{
    return model_->rowCount();
}

int EntryList::firstSelectedRow() const
{
    // INT_MAX stands for no selection; each selection range contributes its top row.
    int lowest = INT_MAX;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        lowest = std::min(lowest, r.top());
    return lowest == INT_MAX ? -1 : lowest;
}

bool EntryList::isRowSelected(int row) const
{
    // Out-of-range rows are never selected. isRowSelected is true only when every column of the
    // row under the root is selected, which selecting by rows gives.
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, {});
}

QList<int> EntryList::selectedRowIndexes() const
{
    QList<int> out;
    // Ranges can overlap, so rows are sorted and duplicates dropped: ranges 2 to 4 and 3 to 3 give
    // 2, 3, 4.
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            out.append(row);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString EntryList::cellText(int row, int column) const
{
    return model_->cellText(row, column);
}

std::string_view EntryList::cellBytes(int row, int column) const
{
    return model_->cellBytes(row, column);
}

void EntryList::selectRow(int row, bool add)
{
    // Column 1 serves as the anchor, and the Rows flag widens the selection to the whole row. A
    // row outside the model selects nothing, and add keeps the other selected rows.
    const QModelIndex i = model_->index(row, 1);
    if (!i.isValid())
        return;
    auto flags = QItemSelectionModel::Rows | (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    selectionModel()->select(i, flags);
}

}  // namespace book
