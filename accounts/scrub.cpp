// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/scrub.h"

#include "accounts/internal.h"
#include "store/backup.h"

#include <algorithm>
#include <filesystem>

namespace accounts {

using namespace internal;

namespace {

// Lists the regular files ending in .mdb directly inside the store's backups folder, sorted by
// path so copies are visited in a stable order. A filesystem error, a missing folder included,
// ends the listing early and returns what was gathered until then.
std::vector<std::string> copiesIn(const std::string& storePath)
{
    std::vector<std::string> paths;
    std::error_code ec;
    const std::filesystem::path folder(store::backup::folderOf(storePath));
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".mdb")
            paths.push_back(it->path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The copy lists the user, or holds a table of exactly the user's name.
bool holdsUser(store::Connection& c, const std::string& user, bool& plain)
{
    plain = false;
    const store::Result row = c.query(store::sql::userLookup(user));
    const bool listed = !row.isFailure() && !row.atEnd() && store::readAsText(row.read("username")) == user;
    // The row counts as plain when it lists the user and its password1 is not a book mark, so a
    // password stored as text is found without reading any entries.
    if (listed && !isBookMark(store::readAsText(row.read("password1"))))
        plain = true;
    const bool table = ownTable(c, user) == Outcome::Done;
    if (table && !plain) {
        // Scanned only when the user's row did not already count as plain. Columns 3 to 5 of each
        // row are tested, and the first unsealed text ends both loops.
        for (store::Result rows = c.query(store::sql::entryRows(user)); !rows.isFailure() && !rows.atEnd();
             rows.moveNext()) {
            for (int i = 3; i <= 5 && !plain; ++i)
                plain = !isSealed(rows.view(i).text);
            if (plain)
                break;
        }
    }
    // The result says whether the copy holds the user at all; `plain` alone says whether anything
    // of the user's lies readable in it.
    return listed || table;
}

}  // namespace

PlainCopies copiesHoldingPlain(const std::string& storePath, const std::string& user)
{
    PlainCopies out;
    for (const std::string& path : copiesIn(storePath)) {
        store::Connection c;
        if (!c.open(path, store::kDatabasePassword))
            continue;
        bool plain = false;
        if (holdsUser(c, user, plain) && plain)
            out.paths.push_back(path);
    }
    return out;
}

PlainCopies scrubUserFromCopies(const std::string& storePath, const std::string& user)
{
    PlainCopies out;
    for (const std::string& path : copiesIn(storePath)) {
        store::Connection c;
        if (!c.open(path, store::kDatabasePassword))
            continue;
        bool plain = false;
        if (!holdsUser(c, user, plain))
            continue;
        {
            // The deletes run in one transaction with SecureDelete held, so freed pages are
            // overwritten. A failed step or commit returns at once with writeFailure, and the
            // remaining copies are not visited.
            Transaction t(c);
            if (!t.begun()) {
                out.outcome = writeFailure(c);
                return out;
            }
            const SecureDelete wipe(c);
            const bool table = ownTable(c, user) == Outcome::Done;
            const bool ids = store::tableExistsExactly(c, store::sql::kEntryIdsTable);
            if (!c.execute(store::sql::userDelete(user)).ok
                || (table && !c.execute(store::sql::entryTableDrop(user)).ok)
                || (ids && !c.execute(store::sql::entryIdsRemoveUser(user)).ok) || !dropKey(c, user) || !t.commit()) {
                out.outcome = writeFailure(c);
                return out;
            }
        }
        // Runs after the transaction block has closed, and rebuilds the file so that no free page
        // still keeps the removed rows.
        if (!c.execute(store::sql::vacuum()).ok) {
            out.outcome = writeFailure(c);
            return out;
        }
        out.paths.push_back(path);
    }
    return out;
}

}  // namespace accounts
