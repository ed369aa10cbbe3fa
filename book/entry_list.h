// The entry list: a report view over rows of four texts (number, user name, password, note).
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <array>
#include <vector>

namespace book {

using EntryRow = std::array<QString, 4>;

class EntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EntryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void appendRow(EntryRow row);
    void setRows(std::vector<EntryRow> rows);
    void clear();
    const EntryRow* row(int index) const;

private:
    std::vector<EntryRow> rows_;
};

class EntryList : public QTreeView {
    Q_OBJECT
public:
    explicit EntryList(QWidget* parent = nullptr);

    void appendRow(EntryRow row);
    // One reset for a whole load: far cheaper than appending 10,000 rows one by one.
    void setRows(std::vector<EntryRow> rows);
    void clear();

    int rowCount() const;
    // The lowest selected row index, or -1; not the row selected first.
    int firstSelectedRow() const;
    bool isRowSelected(int row) const;
    QList<int> selectedRowIndexes() const;  // ascending
    // Empty text for a row or column that does not exist.
    QString cellText(int row, int column) const;
    void selectRow(int row, bool add = false);

    EntryModel* entryModel() const { return model_; }

private:
    EntryModel* model_;
};

}  // namespace book
