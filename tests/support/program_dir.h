// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary program directory with a real store, for window tests.
#pragma once

#include "store/store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace testsupport {

class ProgramDir {
public:
    // A fresh store written by make-store (copied from one template per process).
    ProgramDir();
    // withStore false: the directory holds no store file.
    explicit ProgramDir(bool withStore);

    QString path() const { return dir_->path(); }
    QString file(const QString& name) const { return dir_->filePath(name); }
    std::string storePath() const;

    // Adds a user the way the new-user window does (row and empty entry table).
    void addUser(const QString& name, const QString& password);
    void addEntry(const QString& user, const QString& account, const QString& password, const QString& note);
    // Runs a statement on a connection of its own; false when the store refused it.
    bool exec(const QString& sql);
    QStringList users();                          // in the store's order
    QStringList entries(const QString& user);     // "account|password|note", in the store's order
    bool tableExists(const QString& exactName);   // byte for byte
    QString storedPassword(const QString& user);
    // Overwrites bytes in the middle of the table's first page, as a failing disk would: every
    // read of that table then fails. False when the table is not there.
    bool damageTable(const QString& table);
    static constexpr int kStorePageSize = 1024;

    QByteArray readFile(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Types text into the widget with the focus as a user would, one character at a time (Qt
// Test's keyClicks cannot type Chinese).
void typeText(QWidget* widget, const QString& text);

}  // namespace testsupport
