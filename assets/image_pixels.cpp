// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: decodes a picture and writes it out as a C++ array of RGB32 pixels, so that the
// program shows it without loading an image decoder (a plugin and its library) at start.
//
//   image_pixels <picture> <out.cpp> <name>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: image_pixels <picture> <out.cpp> <name>\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "image_pixels: cannot read %s\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "image_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    const char* name = argv[3];
    std::fprintf(out, "// Generated from %s by image_pixels; do not edit.\n#include \"assets/pixels.h\"\n\n", argv[1]);
    std::fprintf(out, "namespace assets {\n\nstatic const unsigned int %sData[] = {\n", name);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            std::fprintf(out, "0x%08x,%s", row[x], (x % 8 == 7 || x + 1 == image.width()) ? "\n" : "");
    }
    std::fprintf(out, "};\n\nconst Pixels %s{%d, %d, %sData};\n\n}  // namespace assets\n", name, image.width(),
                 image.height(), name);
    return std::fclose(out) == 0 ? 0 : 1;
}
