#!/usr/bin/env bash
# Builds the Debian package in a configured build directory, checks it with
# lintian (any error fails, warnings are printed), validates its desktop
# entries, AppStream metainfo and MIME type, installs it, checks that the
# system's MIME and desktop databases took the record type in, starts the
# installed program and the demo under Xvfb until each has finished its search
# (the program once more with a saved record to open, and once with one that
# a second start hands over), closes their main
# windows as a window manager would, and uninstalls the package.
#
#   scripts/package-check.sh [build-dir]        (default: build)
#
# Needs: dpkg-dev lintian desktop-file-utils appstream shared-mime-info
#        libxml2-utils xvfb xauth xdotool imagemagick python3
set -euo pipefail

app_id=org.quorvancolor.QuorvanColor
title="Quorvan Color V2.2"
record_type=application/x-quorvancolor-record

fail() {
    echo "package-check: $*" >&2
    exit 1
}

# Sends WM_DELETE_WINDOW to a top-level window, which is what the close button
# of a window manager does; bare Xvfb has no window manager to do it.
close_window() {
    python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
window = int(sys.argv[1])
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("cannot send the close request")
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}

# Inside Xvfb: starts one installed program under a name for its log and
# screenshots, waits for its main window and for the end of its search, keeps a
# screenshot, closes the window, checks exit 0. With a record file after the
# program, the file must have opened in "Spec-Memory" by then; with "later"
# after it, the file is handed over by a second start once the search is over,
# which must end at once.
run_one() {
    local name=$1 shots=$2 program=$3 record=${4:-} when=${5:-}
    if [ "$when" = later ]; then
        "$program" >"$shots/$name.log" 2>&1 &
    else
        "$program" ${record:+"$record"} >"$shots/$name.log" 2>&1 &
    fi
    local pid=$!
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -1) ||
        fail "$name: no main window within 30 s"
    echo "$name: main window $window is up"

    # The search rewrites the status line for every port it tries; once the
    # window stays the same for 2 s it has settled on its result.
    local previous="" current same=0
    for _ in $(seq 1 240); do
        sleep 0.5
        kill -0 "$pid" 2>/dev/null || fail "$name ended during its search"
        import -window "$window" "$shots/$name.png" 2>/dev/null || continue
        current=$(md5sum <"$shots/$name.png")
        if [ "$current" = "$previous" ]; then
            same=$((same + 1))
            [ "$same" -ge 4 ] && break
        else
            same=0
        fi
        previous=$current
    done
    [ "$same" -ge 4 ] || fail "$name: the main window did not settle within 120 s"
    echo "$name: search over, screenshot in $shots/$name.png"
    if [ "$when" = later ]; then
        timeout 15 "$program" "$record" >"$shots/$name-second.log" 2>&1 ||
            fail "$name: the second start did not end with 0 within 15 s: $(cat "$shots/$name-second.log")"
        [ ! -s "$shots/$name-second.log" ] || fail "$name: the second start said: $(cat "$shots/$name-second.log")"
        echo "$name: a second start handed $record over and ended"
    fi
    if [ -n "$record" ]; then
        local chart
        chart=$(timeout 10 xdotool search --sync --onlyvisible --name '^Spec-Memory$' | head -1) ||
            fail "$name: $record did not open in Spec-Memory"
        import -window "$chart" "$shots/$name-record.png"
        echo "$name: $record shown in Spec-Memory, screenshot in $shots/$name-record.png"
    fi

    close_window "$window"
    local status=0
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "$name: still running 10 s after its main window was closed"
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$name: exit status $status after the close"
    echo "$name: closed, exit status 0"
}

if [ "${1:-}" = "--run-installed" ]; then
    shots=$2 record=$3
    run_one quorvan-color "$shots" /usr/bin/quorvan-color
    run_one quorvan-color-record "$shots" /usr/bin/quorvan-color "$record"
    run_one quorvan-color-handed "$shots" /usr/bin/quorvan-color "$record" later
    run_one quorvan-color-demo "$shots" /usr/bin/quorvan-color-demo
    exit 0
fi

build=$(realpath "${1:-build}")
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build directory"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

echo "== building the package in $build"
cmake --build "$build" --target quorvan-color quorvan-color-demo qc_icons qc_packaging -j"$(nproc)"
rm -f "$build"/quorvan-color_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quorvan-color_*.deb)
dpkg-deb --field "$deb" Package Version Depends
# The program loads libxlsxwriter with the first workbook, past dpkg-shlibdeps.
[[ $(dpkg-deb --field "$deb" Depends) == *libxlsxwriter4* ]] || fail "$deb does not depend on libxlsxwriter4"
# Qt Network is the hand-off library's, which the program loads by its path.
[[ $(dpkg-deb --field "$deb" Depends) == *libqt6network6* ]] || fail "$deb does not depend on libqt6network6"

echo "== lintian"
lintian --display-info --fail-on error "$deb" || fail "lintian reports errors in $deb"

echo "== validating the desktop entries, the metainfo and the MIME type"
contents=$(mktemp -d)
runtime=$(mktemp -d)
mimedb=$(mktemp -d)
trap 'rm -rf "$contents" "$runtime" "$mimedb"' EXIT
dpkg-deb -x "$deb" "$contents"
for f in usr/bin/quorvan-color usr/bin/quorvan-color-demo usr/lib/quorvan-color/modules/libqc_handoff.so \
         usr/share/applications/$app_id.desktop usr/share/applications/$app_id.Demo.desktop \
         usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/man/man1/quorvan-color.1.gz usr/share/man/man1/quorvan-color-demo.1.gz \
         usr/share/doc/quorvan-color/copyright usr/share/doc/quorvan-color/changelog.Debian.gz \
         usr/share/doc/quorvan-color/USING.md.gz usr/share/doc/quorvan-color/images/saved-picture.png \
         usr/share/doc/quorvan-color/images/workbook.png \
         usr/share/mime/packages/$app_id.xml \
         usr/share/icons/hicolor/scalable/apps/quorvan-color.svg; do
    [ -f "$contents/$f" ] || fail "$f is missing from the package"
done
# The user guide is the one of the sources, and each manual page names it where the package puts it.
guide=usr/share/doc/quorvan-color/USING.md.gz
zcat "$contents/$guide" | cmp -s - "$(dirname "$0")/../docs/USING.md" || fail "$guide is not docs/USING.md"
for page in quorvan-color quorvan-color-demo; do
    named=$(zcat "$contents/usr/share/man/man1/$page.1.gz" | sed 's/\\-/-/g' | grep -o '/usr/share/doc/[^ ,)]*' | sort -u)
    [ "$named" = "/$guide" ] || fail "the manual page $page(1) names '$named' for the user guide, not /$guide"
done
for side in 16 24 32 48 64 128 256; do
    png=$contents/usr/share/icons/hicolor/${side}x${side}/apps/quorvan-color.png
    [ "$(identify -format '%wx%h' "$png")" = "${side}x${side}" ] || fail "$png is not ${side}x${side}"
done
desktop-file-validate "$contents/usr/share/applications/$app_id.desktop"
desktop-file-validate "$contents/usr/share/applications/$app_id.Demo.desktop"
grep -qx "Exec=quorvan-color-demo %F" "$contents/usr/share/applications/$app_id.Demo.desktop" ||
    fail "the demo's desktop entry does not start the demo"
appstreamcli validate --no-net "$contents/usr/share/metainfo/$app_id.metainfo.xml"
desktop=$contents/usr/share/applications/$app_id.desktop
grep -qx "Exec=quorvan-color %F" "$desktop" || fail "the desktop entry's Exec takes no files"
grep -qx "MimeType=$record_type;" "$desktop" || fail "the desktop entry names no $record_type"
# update-mime-database takes unknown elements silently, so what it built is
# checked: the glob and the first line's magic.
xmllint --noout "$contents/usr/share/mime/packages/$app_id.xml"
mkdir -p "$mimedb/mime/packages"
cp "$contents/usr/share/mime/packages/$app_id.xml" "$mimedb/mime/packages/"
XDG_DATA_HOME=$mimedb update-mime-database "$mimedb/mime"
grep -qx "50:$record_type:\*.qcrec" "$mimedb/mime/globs2" || fail "the MIME type has no *.qcrec glob"
grep -q "QuorvanColor record " "$mimedb/mime/magic" || fail "the MIME type has no magic"

echo "== installing"
# A run that failed before its removal leaves the same version installed,
# which apt would otherwise keep.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --reinstall --no-install-recommends "$deb" >/dev/null
[ -x /usr/bin/quorvan-color ] || fail "/usr/bin/quorvan-color was not installed"
version=$(dpkg-deb --field "$deb" Version)
[ "$(/usr/bin/quorvan-color --version)" = "quorvan-color ${version%-*}" ] ||
    fail "quorvan-color --version does not print ${version%-*}"
if ldd /usr/bin/quorvan-color | grep -q "not found"; then
    fail "the installed program misses libraries: $(ldd /usr/bin/quorvan-color | grep 'not found')"
fi
# The triggers of shared-mime-info and desktop-file-utils update the system's databases.
grep -q "^$record_type:\*.qcrec$" /usr/share/mime/globs || fail "the system's MIME database lacks $record_type"
grep -q "^$record_type=.*$app_id.desktop" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not open $record_type with the program"

echo "== starting the installed programs under Xvfb"
shots=$build/package-check
mkdir -p "$shots"
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1280x1024x24" "$(realpath "$0")" --run-installed "$shots" \
    "$(realpath "$(dirname "$0")/../tests/data/SAT-05.qcrec")"

echo "== uninstalling"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y quorvan-color >/dev/null
[ ! -e /usr/bin/quorvan-color ] || fail "/usr/bin/quorvan-color is still there after the removal"
! grep -q "^$record_type:" /usr/share/mime/globs || fail "$record_type is still registered after the removal"
echo "package-check: all good"
