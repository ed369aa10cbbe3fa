#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon (icon/vorbel.svg) into the PNG sizes of the hicolor theme; the program
# carries them as its window icon and the package installs them with the SVG.
set -euo pipefail
cd "$(dirname "$0")/icon"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" vorbel.svg -o "vorbel-$size.png"
done
