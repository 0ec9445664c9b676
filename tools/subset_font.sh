#!/usr/bin/env bash
# Cuts the glyphs of code page 437 out of Debian's GNU Unifont for the web
# page (web/fonts/unifont-cp437.otf). The code points are those of the
# game's own table, so the font always has every glyph the screen can show.
# Needs python3-fonttools; run it again only when the table changes.
set -euo pipefail
cd "$(dirname "$0")/.."
source_font=${1:-/usr/share/fonts/opentype/unifont/unifont.otf}
codes=$(grep -o '0x[0-9A-F]\{4\}' src/console/cp437.hpp | sort -u |
        sed 's/^0x/U+/' | paste -sd, -)
# Unifont sets a Unicode range bit that fontTools' pruning rejects.
/usr/bin/python3 -m fontTools.subset "$source_font" --unicodes="$codes" \
  --no-prune-unicode-ranges --output-file=web/fonts/unifont-cp437.otf
