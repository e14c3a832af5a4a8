#!/usr/bin/env bash
# Makes docs/images/workbook.png, the user guide's picture of a workbook: SAT
# record 05 (tests/data/SAT-05.qcrec, downloaded 2026-12-24 11:30) with the
# simulated meter's record 01 as its reference, exported through the
# program's own "Export Data As Spreadsheet..." (app_runner, offscreen), in
# Berlin time and a German locale, and its first page as LibreOffice Calc
# prints it in German, cropped to what is printed.
#
#   scripts/docs-workbook-image.sh [build-dir]        (default: build)
#
# Run by hand whenever the workbook's layout changes. Needs LibreOffice Calc
# (libreoffice-calc), poppler-utils and imagemagick, none of which the program
# or its build needs, the de_DE.UTF-8 locale, and app_runner built in build-dir.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runner=$build/tests/app_runner
fail() {
    echo "docs-workbook-image: $*" >&2
    exit 1
}
[[ -x $runner ]] || fail "no $runner; build the target app_runner"
command -v soffice >/dev/null || fail "no soffice; install LibreOffice Calc (libreoffice-calc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work HOME=$work

# A version 1 record file is downloaded when it was last modified.
cp tests/data/SAT-05.qcrec "$work/SAT-05.qcrec"
touch -d '2026-12-24 11:30:00' "$work/SAT-05.qcrec"
out=$("$runner" "sim-record:1:$work/SAT-01.qcrec" "open:$work/SAT-05.qcrec" "reference:$work/SAT-01.qcrec" \
    "workbook:$work/SAT-05-HOTBIRD_H.xlsx" 2>"$work/runner.err")
if grep -q '^BOX:\|^FAILED:' <<<"$out" || [[ ! -s $work/SAT-05-HOTBIRD_H.xlsx ]]; then
    fail "the workbook was not written: $out $(cat "$work/runner.err")"
fi

soffice -env:UserInstallation="file://$work/office" --headless --convert-to pdf --outdir "$work" \
    "$work/SAT-05-HOTBIRD_H.xlsx" >/dev/null 2>"$work/soffice.err" || fail "soffice: $(cat "$work/soffice.err")"
pdftoppm -f 1 -l 1 -r 125 -png -singlefile "$work/SAT-05-HOTBIRD_H.pdf" "$work/page"
convert "$work/page.png" -trim +repage -bordercolor white -border 24 -strip docs/images/workbook.png
identify docs/images/workbook.png
