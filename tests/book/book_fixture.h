// SPDX-License-Identifier: GPL-3.0-or-later
// A program directory with a real store, and a stand-in for the login window.
#pragma once

#include "book/main_window.h"
#include "shell/window_layer.h"
#include "store/statements.h"
#include "store/store.h"
#include "tests/support/program_dir.h"

#include <QCoreApplication>
#include <QPointer>
#include <QFile>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace booktest {

struct Entry {
    int number;
    std::string user, password, note;
};

class ProgramDir {
public:
    bool ok() const { return QFile::exists(QString::fromStdString(storePath())); }
    QString path() const { return dir_.path(); }
    std::string storePath() const { return dir_.storePath(); }

    // Runs statements on a connection of the test's own, the way another copy of the program would.
    bool exec(const std::string& sql)
    {
        store::Connection c;
        if (!c.open(storePath(), store::kDatabasePassword))
            return false;
        return c.execute(sql).ok;
    }
    bool addUser(const std::string& name, const std::string& password)
    {
        return exec(store::sql::userInsert(name, password, password)) && exec(store::sql::entryTableCreate(name));
    }
    bool addEntry(const std::string& table, const Entry& e)
    {
        return exec(store::sql::entryInsert(table, std::to_string(e.number), e.user, e.password, e.note));
    }
    std::vector<Entry> entries(const std::string& table)
    {
        std::vector<Entry> out;
        store::Connection c;
        c.open(storePath(), store::kDatabasePassword);
        store::Result r = c.query(store::sql::entryListing(table));
        while (!r.atEnd()) {
            out.push_back({r.read(1).number, store::readAsText(r.read(2)), store::readAsText(r.read(3)),
                           store::readAsText(r.read(4))});
            r.moveNext();
        }
        return out;
    }
    bool damageTable(const std::string& table) { return dir_.damageTable(QString::fromStdString(table)); }
    QByteArray storeBytes() const { return dir_.readFile(QString::fromLatin1(store::kStoreFileName)); }
    std::pair<std::string, std::string> passwords(const std::string& user)
    {
        store::Connection c;
        c.open(storePath(), store::kDatabasePassword);
        store::Result r = c.query(store::sql::userLookup(user));
        return {store::readAsText(r.read("password1")), store::readAsText(r.read("password2"))};
    }

private:
    testsupport::ProgramDir dir_;
};

// Stands in for the login window.
struct FakeLogin {
    QString userName;
    int comeBacks = 0;
    book::LoginLink link()
    {
        return {userName, [this] { ++comeBacks; }};
    }
};

// Exit codes the program tried to end with.
inline QList<int>& exits()
{
    static QList<int> codes;
    return codes;
}

inline void watchExits()
{
    shell::setExitHandler([](int code) { exits().append(code); });
}

inline QStringList rowTexts(const book::EntryList* list, int row)
{
    return {list->cellText(row, 0), list->cellText(row, 1), list->cellText(row, 2), list->cellText(row, 3)};
}

// A click on a row as the user makes it; with Ctrl the row joins the selection.
inline void clickRow(book::EntryList* list, int row, Qt::KeyboardModifiers mods = {})
{
    const QRect r = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

}  // namespace booktest
