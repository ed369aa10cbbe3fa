// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for SkinH_EL.dll in tests: records each call of its entry point, one line per call,
// in the file named by VORBEL_SKIN_RECORD.
#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int SkinH_AttachRes(const unsigned char* data, int length,
                                                                     const char* text, int a, int b, int c)
{
    const char* path = std::getenv("VORBEL_SKIN_RECORD");
    if (path == nullptr)
        return 0;
    std::uint32_t fnv = 2166136261u;
    for (int i = 0; data != nullptr && i < length; ++i)
        fnv = (fnv ^ data[i]) * 16777619u;
    int visible = 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        for (QWidget* w : QApplication::topLevelWidgets())
            visible += w->isVisible() ? 1 : 0;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "data=%s length=%d fnv=%08x text=%s ints=%d,%d,%d visible=%d\n",
                     data == nullptr ? "null" : "some", length, static_cast<unsigned>(fnv),
                     text == nullptr ? "null" : (*text == '\0' ? "empty" : "other"), a, b, c, visible);
        std::fclose(f);
    }
    return 12345;
}
