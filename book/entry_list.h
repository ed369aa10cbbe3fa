// SPDX-License-Identifier: GPL-3.0-or-later
// The entry list: a report view over rows of four texts (number, user name, password, note).
#pragma once

#include "store/wipe.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace book {

using EntryRow = std::array<QString, 4>;

// Rows of four texts, kept as UTF-8 in one buffer. A load of 10,000 rows is then a few large
// copies rather than 40,000 strings made (and as many freed at the next load); a cell becomes a
// QString only when it is shown or read.
// The bytes are wiped before they are freed or replaced: when the rows go, at every reload, and
// when the buffer grows.
class EntryTexts {
public:
    EntryTexts() = default;
    ~EntryTexts();
    EntryTexts(EntryTexts&& other) noexcept;
    EntryTexts& operator=(EntryTexts&& other) noexcept;
    EntryTexts(const EntryTexts&) = delete;
    EntryTexts& operator=(const EntryTexts&) = delete;

    void reserve(std::size_t rows, std::size_t bytes);
    void add(std::string_view utf8);  // the next cell, row by row
    std::size_t rowCount() const { return cells_.size() / 4; }
    QString cell(std::size_t row, int column) const;
    // The cell's bytes as the store gave them (valid until the rows change).
    std::string_view bytes(std::size_t row, int column) const;

private:
    struct Span {
        std::size_t offset, length;
    };
    store::WipedText bytes_;
    std::vector<Span> cells_;
};

class EntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EntryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void appendRow(const EntryRow& row);
    void setRows(const std::vector<EntryRow>& rows);
    void setRows(EntryTexts rows);
    void clear();
    // Empty text for a row or column that does not exist.
    QString cellText(int row, int column) const;
    std::string_view cellBytes(int row, int column) const;

private:
    EntryTexts rows_;
};

class EntryList : public QTreeView {
    Q_OBJECT
public:
    explicit EntryList(QWidget* parent = nullptr);

    void appendRow(const EntryRow& row);
    // One reset for a whole load: far cheaper than appending 10,000 rows one by one.
    void setRows(const std::vector<EntryRow>& rows);
    void setRows(EntryTexts rows);
    void clear();

    int rowCount() const;
    // The lowest selected row index, or -1; not the row selected first.
    int firstSelectedRow() const;
    bool isRowSelected(int row) const;
    QList<int> selectedRowIndexes() const;  // ascending
    // Empty text for a row or column that does not exist.
    QString cellText(int row, int column) const;
    // The cell's bytes as the store gave them: what the list shows, byte for byte, even where
    // they are no UTF-8. Valid until the rows change.
    std::string_view cellBytes(int row, int column) const;
    void selectRow(int row, bool add = false);

    EntryModel* entryModel() const { return model_; }

private:
    void afterReset();

    EntryModel* model_;
};

}  // namespace book
