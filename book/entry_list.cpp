#include "book/entry_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>

#include <algorithm>
#include <climits>

namespace book {

namespace {
const char* const kTitles[4] = {"ID", "用户名", "口令", "备注"};
constexpr int kWidths[4] = {0, 120, 120, 227};
}  // namespace

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return rows_[index.row()][index.column()];
    return {};
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void EntryModel::appendRow(EntryRow row)
{
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void EntryModel::setRows(std::vector<EntryRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void EntryModel::clear()
{
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    endResetModel();
}

const EntryRow* EntryModel::row(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[index];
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

void EntryList::appendRow(EntryRow row)
{
    model_->appendRow(std::move(row));
}

void EntryList::setRows(std::vector<EntryRow> rows)
{
    model_->setRows(std::move(rows));
    // A fresh load starts at its first rows; the view would keep the old scroll position.
    scrollToTop();
}

void EntryList::clear()
{
    model_->clear();
    scrollToTop();
}

int EntryList::rowCount() const
{
    return model_->rowCount();
}

int EntryList::firstSelectedRow() const
{
    int lowest = INT_MAX;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        lowest = std::min(lowest, r.top());
    return lowest == INT_MAX ? -1 : lowest;
}

bool EntryList::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, {});
}

QList<int> EntryList::selectedRowIndexes() const
{
    QList<int> out;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            out.append(row);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString EntryList::cellText(int row, int column) const
{
    const EntryRow* r = model_->row(row);
    if (r == nullptr || column < 0 || column > 3)
        return {};
    return (*r)[column];
}

void EntryList::selectRow(int row, bool add)
{
    const QModelIndex i = model_->index(row, 1);
    if (!i.isValid())
        return;
    auto flags = QItemSelectionModel::Rows | (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    selectionModel()->select(i, flags);
}

}  // namespace book
