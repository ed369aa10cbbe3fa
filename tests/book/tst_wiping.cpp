// SPDX-License-Identifier: GPL-3.0-or-later
// Memory that held entry texts is wiped before it is freed: every block this executable frees
// through operator delete is searched for a marker the entries carry.

// GCC 12 takes "text" + std::to_string(n) for an overlapping copy (its bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "book/entry_list.h"
#include "book/main_window.h"
#include "tests/book/book_fixture.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

constexpr char kMarker[] = "wipe-me-Q7x2";
std::atomic<bool> watching{false};
std::atomic<int> unwiped{0};

// Only the bytes asked for; operator new below hands out zeroed blocks, so a marker found in one
// was written there by its owner, not left by an earlier user of the memory (SQLite's page cache
// frees through free(), unwiped on SQLCipher 4).
void look(void* p, std::size_t n) noexcept
{
    if (!p || !watching.load(std::memory_order_relaxed))
        return;
    if (memmem(p, n, kMarker, sizeof kMarker - 1))
        unwiped.fetch_add(1, std::memory_order_relaxed);
}

// Watches what is freed while it lives.
struct Watch {
    Watch() { watching = true; }
    ~Watch() { watching = false; }
};

}  // namespace

void* operator new(std::size_t n)
{
    if (void* p = std::calloc(1, n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    look(p, p ? malloc_usable_size(p) : 0);
    std::free(p);
}

void operator delete(void* p, std::size_t n) noexcept
{
    look(p, n);
    std::free(p);
}

class TestWiping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { booktest::watchExits(); }

    void entryTextsAreWipedBeforeTheyAreFreed_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("one short entry") << 1;
        QTest::newRow("many entries") << 300;
    }
    void entryTextsAreWipedBeforeTheyAreFreed()
    {
        QFETCH(int, entries);
        booktest::ProgramDir dir;
        QVERIFY(dir.addUser("alice", "pw"));
        for (int i = 1; i <= entries; ++i)
            QVERIFY(dir.addEntry("alice", {i, "u" + std::to_string(i), kMarker, i % 2 ? "" : std::string("note ") + kMarker}));
        booktest::FakeLogin login{QStringLiteral("alice")};
        unwiped = 0;
        {
            Watch watch;
            book::MainWindow window(dir.path(), login.link());
            QCOMPARE(window.主界面_超级列表框->rowCount(), entries);
            // Reloads replace the rows and the results they were read from; the window's end
            // frees the last ones.
            window.reloadEntryList();
            window.reloadEntryList();
            QCOMPARE(window.主界面_超级列表框->cellText(0, 2), QString::fromLatin1(kMarker));
        }
        {
            Watch watch;
            // Rows added one by one: the buffer grows, and each block it leaves is wiped.
            book::EntryTexts texts;
            for (int i = 0; i < 4 * entries; ++i)
                texts.add(kMarker);
            book::EntryTexts replaced;
            replaced.add(kMarker);
            replaced = std::move(texts);
        }
        QCOMPARE(unwiped.load(), 0);
    }
};

QTEST_MAIN(TestWiping)
#include "tst_wiping.moc"
