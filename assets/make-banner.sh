#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Redraws banner.jpg (479 x 166): a calm blue gradient with the program's name.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
convert -size 479x166 gradient:'#2f6fb0'-'#d8e8f6' \
  -font "$font" -fill white -pointsize 40 -gravity center -annotate +0-14 'Vorbel 账号管家' \
  -fill '#1d4f82' -pointsize 18 -annotate +0+34 '把每一个口令安心收好' \
  -quality 90 banner.jpg
