// Start-up pieces the program and the tests share.
#pragma once

#include <QString>

#include <thread>

namespace shell {

// The windows ask for 楷体 and 微软雅黑, which Linux does not have; map them (and the default
// face) to the Debian CJK faces the README installs. Call once a QApplication exists.
void setupFonts();

// Reads the system's font configuration (fontconfig) in a thread of its own. Started before the
// QApplication, it runs beside the toolkit's own start on the other core, so the first text the
// login window lays out finds it loaded. No thread where there is no fontconfig or no thread to
// be had. Join it before leaving main.
std::thread loadFontConfigurationAhead();

// The program's icon in every size it carries, and the desktop entry it belongs to: set for the
// whole application, so every window (message boxes included) shows it and task bars match it.
void setupIcon();
inline constexpr const char* kDesktopEntry = "org.example.vorbel";

// Every load of the entry list builds its rows anew: megabytes for 10,000 entries, in blocks
// that glibc would map for each load and give back to the kernel when freed, so the next load
// faults every page in again (734 faults, about 8 ms, in the first add after a sign-in on the
// machine measured). Freed memory stays in the heap instead, for the next load; the list and the
// store's results wipe their texts before they free them, so what stays holds no passwords.
void keepFreedMemory();

// The store's fatal data-type error: a box with no owner reporting the mismatch under error
// number 5, then the process ends with exit code -1.
void installFatalDataTypeHandler();
void fatalDataTypeError();
QString fatalDataTypeText();

// Told once, when the program starts and its store cannot be opened; the program goes on.
QString storeUnavailableText(const QString& storePath);
void reportStoreUnavailable(const QString& storePath);
// Told once, when the program starts and its store opens but cannot be written.
QString storeReadOnlyText(const QString& storePath);
void reportStoreReadOnly(const QString& storePath);

}  // namespace shell
