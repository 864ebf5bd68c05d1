#!/usr/bin/env bash
# Brings the interface catalogs (resources/i18n/*.ts) up to date with the texts of the sources:
# new texts are added unfinished, texts no longer used are dropped. The build only compiles the
# catalogs; run this after changing a translated text, then translate what it added (the catalog
# test fails until every text has a finished translation in all seven, and every counted text its
# forms in the English one).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
cd "$root"
for pair in zh_cn:zh_CN ja:ja ko:ko es:es pt_br:pt_BR de:de fr:fr; do
    file=${pair%%:*}; language=${pair##*:}
    "$lupdate" app desktop settings data engine ocr documents -extensions cpp,h,ui -locations none \
        -no-obsolete -source-language en -target-language "$language" -ts "resources/i18n/tessaro_$file.ts"
done
# English needs no translations, only the plural forms of its counted texts ("1 entry").
"$lupdate" app desktop settings data engine ocr documents -extensions cpp,h,ui -locations none \
    -no-obsolete -pluralonly -source-language en -target-language en -ts resources/i18n/tessaro_en.ts
