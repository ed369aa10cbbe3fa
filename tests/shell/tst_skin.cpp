// SPDX-License-Identifier: GPL-3.0-or-later
// The skin library, its themes, and how the program places and calls it.
#include "shell/skin.h"
#include "skin/skin_data.h"
#include "tests/support/skin_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

namespace {

using StyleSheetFn = int (*)(const unsigned char*, int, char*, int);
using AttachFn = int (*)(const unsigned char*, int, const char*, int, int, int);

// Reads VORBEL_SOURCE_DIR on each call; when it is unset the result is empty, and the theme paths
// built from it start at the file system root.
QString sourceDir() { return QString::fromLocal8Bit(qgetenv("VORBEL_SOURCE_DIR")); }

using namespace testsupport;

// The freshly built library, loaded for its exports.
void* builtLibrary()
{
    // The handle is static, so the library is opened once per process and the same handle, or the
    // same null after a failed open, is returned from then on. RTLD_NOW resolves every symbol at
    // load, so a library with unresolved symbols fails here rather than at its first call.
    static void* handle = ::dlopen(QFile::encodeName(buildDir() + QStringLiteral("/SkinH_EL.dll")).constData(),
                                   RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Answers the style sheet a theme gives, or a null string with the reason in *error.
QString sheetFor(const QByteArray& theme, QString* error = nullptr)
{
    // If the export cannot be found, this returns a null string and leaves *error untouched, so
    // the caller sees an empty sheet with an empty reason.
    auto fn = reinterpret_cast<StyleSheetFn>(::dlsym(builtLibrary(), "SkinH_StyleSheet"));
    if (!fn)
        return QString();
    // The library is given a 64 KiB zero-filled buffer. A negative return means the buffer holds a
    // NUL-terminated error message. Any other return is the byte count of the sheet.
    QByteArray out(64 * 1024, '\0');
    const int n = fn(reinterpret_cast<const unsigned char*>(theme.constData()), static_cast<int>(theme.size()),
                     out.data(), static_cast<int>(out.size()));
    if (n < 0) {
        if (error)
            *error = QString::fromUtf8(out.constData());
        return QString();
    }
    return QString::fromUtf8(out.constData(), n);
}

// Theme 30 serves as the known-good base that the malformed themes below are made from.
QByteArray theme30() { return bytesOf(skin_data::resource(30)); }

// Replaces every line that starts with the key followed by a space. Because of the space, key
// "button" does not touch "button.text ...". Passing an empty line blanks the entry: withLine(t,
// "menu", "") leaves an empty line where "menu ..." stood. Splitting and joining on '\n' keeps the
// trailing empty piece, so a final newline survives.
QByteArray withLine(QByteArray theme, const QByteArray& key, const QByteArray& line)
{
    QList<QByteArray> lines = theme.split('\n');
    for (QByteArray& l : lines)
        if (l.startsWith(key + ' '))
            l = line;
    return lines.join('\n');
}

}  // namespace

// Tests the built skin library through its exported functions, and the shell functions that place,
// check and call it.
class TestSkin : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. Every attach changes the application-wide style sheet and palette, so
    // both are reset here to keep one test's skin from leaking into the next.
    void init()
    {
        // If the library failed to load, the test fails with the loader's own message.
        QVERIFY2(builtLibrary(), ::dlerror());
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    void embeddedDataIsWhatWasBuilt()
    {
        // The embedded library must match the build output byte for byte. Theme n must match its
        // file named with a two-digit, zero-padded number, so 7 maps to "07.theme".
        QCOMPARE(bytesOf(skin_data::library()), readFile(buildDir() + QStringLiteral("/SkinH_EL.dll")));
        for (int n = 1; n <= 33; ++n)
            QCOMPARE(bytesOf(skin_data::resource(n)),
                     readFile(sourceDir() + QStringLiteral("/skin/themes/%1.theme").arg(n, 2, 10, QLatin1Char('0'))));
        // Numbers outside 1 to 33 must give null data with zero size, not an empty but non-null
        // resource.
        for (int n : {0, 34, -1})
            QVERIFY(skin_data::resource(n).data == nullptr && skin_data::resource(n).size == 0);
    }

    void everyThemeReadsAndDiffers()
    {
        // The set drops duplicate sheets, so a final size of 33 shows that no two themes produce
        // the same style sheet.
        QSet<QString> sheets;
        for (int n = 1; n <= 33; ++n) {
            QString error;
            const QString sheet = sheetFor(bytesOf(skin_data::resource(n)), &error);
            QVERIFY2(!sheet.isEmpty(), qPrintable(QStringLiteral("theme %1: %2").arg(n).arg(error)));
            sheets.insert(sheet);
        }
        QCOMPARE(sheets.size(), 33);
    }

    void badThemesDoNotRead_data()
    {
        QTest::addColumn<QByteArray>("theme");
        QTest::addColumn<QString>("reason");
        const QByteArray good = theme30();
        // Drops everything up to and including the first newline, which removes the header line.
        QTest::newRow("no header") << good.mid(good.indexOf('\n') + 1) << "header";
        QTest::newRow("unknown key") << good + "shadow #000000\n" << "unknown key";
        // Theme 30 already has a radius line, so appending another one must be reported as a key
        // given twice.
        QTest::newRow("key twice") << good + "radius 2\n" << "twice";
        QTest::newRow("key missing") << withLine(good, "menu", "") << "'menu' missing";
        QTest::newRow("short colour") << withLine(good, "window", "window #fff") << "bad colour";
        QTest::newRow("too few colours") << withLine(good, "button", "button #ffffff") << "takes 2";
        QTest::newRow("font too small") << withLine(good, "font", "font 8 WenQuanYi Micro Hei") << "font size";
        QTest::newRow("font family breaks out") << withLine(good, "font", "font 12 A; color: red") << "font family";
        QTest::newRow("faint button text") << withLine(good, "button.text", "button.text #c0c0c0") << "too faint";
        // A dark window makes the theme's grey label text fail the contrast check, even though
        // every line is well formed.
        QTest::newRow("dark window hides grey labels")
            << withLine(good, "window", "window #303030") << "text on window too faint";
        // The explicit length of 8 keeps the embedded zero bytes, which a plain C-string
        // constructor would cut off at the first NUL.
        QTest::newRow("binary") << QByteArray("VSK1\n\0\x01\x02", 8) << "not a text";
    }
    void badThemesDoNotRead()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(sheetFor(theme, &error).isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));

        // Handed to the entry point, such a theme changes nothing.
        auto attach = reinterpret_cast<AttachFn>(::dlsym(builtLibrary(), "SkinH_AttachRes"));
        // The window colour is captured before the call, so it can be shown that a rejected theme
        // leaves the palette exactly as it was.
        const QColor window = QApplication::palette().color(QPalette::Window);
        // A theme the library rejects returns -1 and sets neither a style sheet nor a palette.
        QCOMPARE(attach(reinterpret_cast<const unsigned char*>(theme.constData()), static_cast<int>(theme.size()), "",
                        0, 0, 0),
                 -1);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    }

    void noDataAppliesNothing()
    {
        auto attach = reinterpret_cast<AttachFn>(::dlsym(builtLibrary(), "SkinH_AttachRes"));
        const QByteArray good = theme30();
        const auto* bytes = reinterpret_cast<const unsigned char*>(good.constData());
        // Null data, or a zero length, returns 1 whatever the other argument is. This is distinct
        // from -1 for a bad theme and from 0 for success.
        QCOMPARE(attach(nullptr, 0, "", 0, 0, 0), 1);
        QCOMPARE(attach(nullptr, 100, "", 0, 0, 0), 1);
        QCOMPARE(attach(bytes, 0, "", 0, 0, 0), 1);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(attach(bytes, static_cast<int>(good.size()), "", 0, 0, 0), 0);
        // On success the application gets exactly the sheet that SkinH_StyleSheet computes for the
        // same bytes.
        QCOMPARE(qApp->styleSheet(), sheetFor(good));
    }

    void placingWritesAHiddenLibrary()
    {
        QTemporaryDir dir;
        shell::placeSkinLibrary(dir.path());
        const QString path = dir.filePath(QStringLiteral("SkinH_EL.dll"));
        QCOMPARE(readFile(path), bytesOf(skin_data::library()));
        // Hidden entries are listed too, so this also proves that no temporary or extra file is
        // left beside the library.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("SkinH_EL.dll")});
        const QByteArray attributes = dosAttributes(path);
        // The helper answers "unsupported" when the file system stores no user attributes, and the
        // attribute check is then skipped.
        if (attributes == "unsupported")
            QSKIP("the file system keeps no user attributes");
        QCOMPARE(attributes, QByteArray("0x2"));
    }

    void placingLeavesAnExistingFileAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Any existing file counts as already placed, whether it is empty, foreign or identical to
        // the carried library.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("some other bytes") << QByteArray("not a library at all");
        QTest::newRow("the library itself") << bytesOf(skin_data::library());
    }
    void placingLeavesAnExistingFileAlone()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SkinH_EL.dll"));
        QVERIFY(writeFile(path, content));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chmod(name.constData(), 0600), 0);
        // Setting the attribute can fail on file systems without user attributes; the attribute
        // comparison at the end then does not run.
        const bool hasAttributes = ::setxattr(name.constData(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);
        // Waiting 20 ms means any rewrite would leave a different modification time in
        // nanoseconds.
        QTest::qWait(20);

        shell::placeSkinLibrary(dir.path());

        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(readFile(path), content);
        QCOMPARE(after.st_mode, before.st_mode);
        // An unchanged inode rules out the file being replaced by a new one of the same name,
        // which matching content alone would not show.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (hasAttributes)
            QCOMPARE(dosAttributes(path), QByteArray("0x20"));
    }

    void entryPointGetsTheTheme_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        const QByteArray t30 = theme30();
        const QByteArray t1 = bytesOf(skin_data::resource(1));
        // The expected record when the number is out of range: the library is still called, but
        // with null data and zero length.
        const QString none = QStringLiteral("data=null length=0 fnv=811c9dc5 text=empty ints=0,0,0");
        QTest::newRow("30") << 30
                            << QStringLiteral("data=some length=%1 fnv=%2 text=empty ints=0,0,0").arg(t30.size()).arg(fnv(t30));
        QTest::newRow("1") << 1
                           << QStringLiteral("data=some length=%1 fnv=%2 text=empty ints=0,0,0").arg(t1.size()).arg(fnv(t1));
        QTest::newRow("0") << 0 << none;
        QTest::newRow("34") << 34 << none;
        QTest::newRow("-30") << -30 << none;
    }
    void entryPointGetsTheTheme()
    {
        QFETCH(int, number);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The recorder is put in place under the skin library's name. attachSkin loads it instead,
        // and the recorder writes what it received to the file named by VORBEL_SKIN_RECORD.
        QVERIFY(QFile::copy(buildDir() + QStringLiteral("/testing/libskin_recorder.so"),
                            dir.filePath(QStringLiteral("SkinH_EL.dll"))));
        const QString record = dir.filePath(QStringLiteral("record.txt"));
        qputenv("VORBEL_SKIN_RECORD", QFile::encodeName(record));
        QVERIFY(shell::attachSkin(number, dir.path()));
        qunsetenv("VORBEL_SKIN_RECORD");
        // Each record is one line, ending with a " visible=0" field and a newline.
        QCOMPARE(QString::fromUtf8(readFile(record)), expected + QStringLiteral(" visible=0\n"));
    }

    // What runs is the carried copy; the file is placed where the skin code expects it.
    void applySkinActsOncePerProcess()
    {
        QTemporaryDir dir;
        shell::applySkin(30, dir.path());
        shell::applySkin(30, dir.path());
        // Repeated calls, including one with a different theme number, must still leave exactly
        // the carried bytes in the folder.
        shell::applySkin(1, dir.path());
        QVERIFY(shell::isCarriedLibrary(dir.path()));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("SkinH_EL.dll"))), bytesOf(skin_data::library()));
    }

    void onlyTheCarriedBytesCount_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("carried");
        const QByteArray library = bytesOf(skin_data::library());
        QTest::newRow("the carried copy") << library << true;
        QTest::newRow("a recorder in its place") << readFile(buildDir() + QStringLiteral("/testing/libskin_recorder.so"))
                                                 << false;
        // Flips the lowest bit of byte 100, keeping the length unchanged, so only a comparison of
        // the whole content can tell this file apart. For example, 0x41 becomes 0x40.
        QTest::newRow("one byte changed") << QByteArray(library).replace(100, 1, QByteArray(1, char(library[100] ^ 1)))
                                          << false;
        // Same bytes plus one more: a check that stops at the carried copy's length would wrongly
        // accept this.
        QTest::newRow("a byte more") << library + '\0' << false;
    }
    void onlyTheCarriedBytesCount()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, carried);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("SkinH_EL.dll")), content));
        QCOMPARE(shell::isCarriedLibrary(dir.path()), carried);
    }

    void unusableLibraryIsReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // The "missing" and "empty" rows carry the same empty content; only the present flag
        // decides whether a file is written at all.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not a library") << QByteArray("MZ\x90\x00 this is no ELF file", 26) << true;
        // The first 4096 bytes of the real library: a file that begins correctly but cannot be
        // loaded.
        QTest::newRow("cut off") << bytesOf(skin_data::library()).left(4096) << true;
        // A real shared object that loads but does not export SkinH_AttachRes.
        QTest::newRow("no entry point")
            << readFile(buildDir() + QStringLiteral("/testing/plugins/generic/libanswer_boxes.so")) << true;
    }
    void unusableLibraryIsReported()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QTemporaryDir dir;
        if (present)
            QVERIFY(writeFile(dir.filePath(QStringLiteral("SkinH_EL.dll")), content));
        QVERIFY(!shell::attachSkin(30, dir.path()));
        // Whatever the failure, the message must name both the file and the entry point.
        QVERIFY(shell::skinFailureText().contains(QLatin1String("SkinH_EL.dll")));
        QVERIFY(shell::skinFailureText().contains(QLatin1String("SkinH_AttachRes")));
    }

    // Windows fix some looks on their own controls, either with the control's palette and font or
    // with its own style sheet; skin 30 must keep both, and move nothing.
    void fixedLooksSurviveTheSkin_data()
    {
        QTest::addColumn<bool>("ownStyleSheet");
        QTest::newRow("palette and font") << false;
        QTest::newRow("own style sheet") << true;
    }
    void fixedLooksSurviveTheSkin()
    {
        QFETCH(bool, ownStyleSheet);
        // Each fixed colour is checked below by exact pixel value, so these must differ from what
        // skin 30 would draw.
        const QColor white(255, 255, 255), grey(96, 96, 96), red(255, 0, 0), editGrey(236, 236, 236),
            statusYellow(216, 216, 0);

        QWidget window;
        window.resize(313, 229);
        // Fixes a widget's look in one of two ways. One is a style sheet for its class, for
        // example "QLabel { color: #606060; }" for grey. The other is its palette, with auto-fill
        // turned on so that the Window colour is actually painted behind the widget.
        auto fixColours = [&](QWidget* w, const QColor& text, const QColor& background, const QString& cls) {
            if (ownStyleSheet) {
                w->setStyleSheet(QStringLiteral("%1 { color: %2; %3 }")
                                     .arg(cls, text.name(),
                                          background.isValid() ? QStringLiteral("background-color: %1;").arg(background.name())
                                                               : QString()));
                return;
            }
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, text);
            p.setColor(QPalette::Text, text);
            if (background.isValid()) {
                p.setColor(QPalette::Window, background);
                p.setColor(QPalette::Base, background);
                w->setAutoFillBackground(true);
            }
            w->setPalette(p);
        };
        auto face = [](const QString& family, int pixels) {
            QFont f(family);
            f.setPixelSize(pixels);
            return f;
        };
        fixColours(&window, Qt::black, white, QStringLiteral("QWidget"));
        auto* group = new QGroupBox(&window);
        // Starting at x -2 and 350 pixels wide, the group reaches past the window's left and right
        // edges.
        group->setGeometry(-2, 105, 350, 139);
        fixColours(group, Qt::black, white, QStringLiteral("QGroupBox"));
        auto* greyLabel = new QLabel(QStringLiteral("用户名："), group);
        greyLabel->setGeometry(3, 25, 64, 32);
        fixColours(greyLabel, grey, QColor(), QStringLiteral("QLabel"));
        greyLabel->setFont(face(QStringLiteral("楷体"), 16));
        auto* redLabel = new QLabel(QStringLiteral("请牢记以下内容！"), &window);
        redLabel->setGeometry(69, 0, 128, 32);
        fixColours(redLabel, red, QColor(), QStringLiteral("QLabel"));
        redLabel->setFont(face(QStringLiteral("微软雅黑"), 16));
        auto* edit = new QLineEdit(QStringLiteral("张三"), group);
        edit->setGeometry(78, 28, 140, 26);
        fixColours(edit, Qt::black, editGrey, QStringLiteral("QLineEdit"));
        auto* button = new QPushButton(QStringLiteral("登陆"), group);
        button->setGeometry(239, 26, 64, 29);
        auto* status = new QStatusBar(&window);
        status->setGeometry(0, 209, 313, 20);
        status->setSizeGripEnabled(false);
        fixColours(status, Qt::black, statusYellow, QStringLiteral("QStatusBar"));
        status->setFont(face(QApplication::font().family(), 12));
        // A parentless widget is its own top-level window, with no fixed colours, so it shows what
        // the skin does to unfixed windows.
        auto* plain = new QWidget;  // a window whose background nothing fixes
        plain->resize(50, 50);
        window.show();
        plain->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // findChildren searches recursively, so the controls inside the group are included. Their
        // geometries are recorded to prove that the skin moves nothing.
        const QList<QWidget*> controls = window.findChildren<QWidget*>();
        QList<QRect> places;
        for (QWidget* w : controls)
            places << w->geometry();
        const QImage buttonBefore = button->grab().toImage();
        const QColor systemWindow = plain->palette().color(QPalette::Window);

        // buildDir holds the built library itself, so this attaches the real skin.
        QVERIFY(shell::attachSkin(30, buildDir()));
        QVERIFY(!qApp->styleSheet().isEmpty());
        // Lets the style sheet and palette changes reach the widgets before they are grabbed.
        QApplication::processEvents();

        // The skin did draw: the button and an unfixed window took its colours.
        QVERIFY(button->grab().toImage() != buttonBefore);
        // The unfixed window follows the application palette, which the skin changed away from the
        // system colour captured earlier.
        QCOMPARE(plain->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
        QVERIFY(plain->palette().color(QPalette::Window) != systemWindow);
        delete plain;

        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), places[i]);

        const QImage shot = window.grab().toImage();
        // Maps a point in a widget's own coordinates into the window screenshot and reads its
        // colour there.
        auto pixel = [&](QWidget* w, QPoint at) { return QColor(shot.pixel(w->mapTo(&window, at))); };
        // The point (5, 60) lies below the red label and above the group, which starts at y 105,
        // so only the window background shows there.
        QCOMPARE(pixel(&window, QPoint(5, 60)), white);
        QCOMPARE(pixel(group, QPoint(300, 100)), white);
        // Sampling near the right edge at half height avoids the edit's text and frame.
        QCOMPARE(pixel(edit, QPoint(edit->width() - 4, edit->height() / 2)), editGrey);
        QCOMPARE(pixel(status, QPoint(status->width() - 4, status->height() / 2)), statusYellow);

        QCOMPARE(greyLabel->palette().color(QPalette::WindowText), grey);
        QCOMPARE(redLabel->palette().color(QPalette::WindowText), red);
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(greyLabel->font().family(), QStringLiteral("楷体"));
        QCOMPARE(greyLabel->font().pixelSize(), 16);
        QCOMPARE(redLabel->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(redLabel->font().pixelSize(), 16);
        QCOMPARE(status->font().pixelSize(), 12);
        // The text itself is drawn in the fixed colours.
        auto drawsIn = [](QWidget* w, const QColor& c) {
            const QImage img = w->grab().toImage();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (QColor(img.pixel(x, y)) == c)
                        return true;
            return false;
        };
        QVERIFY(drawsIn(greyLabel, grey));
        QVERIFY(drawsIn(redLabel, red));
    }
};

// Supplies main, which creates the application object and runs each private slot in order, with
// init and cleanup around every test.
QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
