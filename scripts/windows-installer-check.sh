#!/usr/bin/env bash
# Installs the Windows installer silently into a fresh Wine prefix, starts the
# installed program with the simulated meter on COM1 (a pseudo-terminal that
# Wine maps) and the demo, opens a saved record through its file type (a second
# time while the program runs, which takes it), and uninstalls it,
# checking that nothing of it is left. Runs under its own Xvfb display.
# Usage: scripts/windows-installer-check.sh <quorvan-color-<version>-win64.exe> <quorvan-sim>
set -euo pipefail
cd "$(dirname "$0")/.."
installer=$(realpath "$1")
simulator=$(realpath "$2")
record=$(realpath tests/data/SAT-05.qcrec)

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mountmgr.sys=d;winemenubuilder.exe=d"
pids=()
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "windows-installer-check: $*" >&2
    exit 1
}
step() { echo "== windows installer: $*"; }

# A display of its own, on the first free number, which Xvfb writes when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < 40; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.25
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")

step "a fresh Wine prefix"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

# What Windows calls a window of ours, as X sees it under Wine.
window() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
wait_for() {
    local what=$1 seconds=$2
    for ((i = 0; i < seconds * 4; i++)); do
        eval "$what" && return 0
        sleep 0.25
    done
    return 1
}

step "silent install (/S)"
"$wine" "$installer" /S >/dev/null 2>&1
"$wineserver" -w
program="$WINEPREFIX/drive_c/Program Files/Quorvan Color"
[ -f "$program/bin/quorvan-color.exe" ] || fail "the installer put no quorvan-color.exe into $program/bin"
[ -f "$program/bin/platforms/qwindows.dll" ] || fail "the installer put no Qt platform plugin into $program/bin"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvan Color"
for entry in "Quorvan Color.lnk" "Quorvan Color Demo.lnk"; do
    [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
"$wine" reg query 'HKCR\.qcrec' /ve 2>/dev/null | grep -q QuorvanColor.Record || fail ".qcrec is not the program's file type"

step "the installed program finds the meter on COM1"
"$simulator" --received "$work/received" >"$work/sim-port" &
pids+=($!)
wait_for '[ -s "$work/sim-port" ]' 10 || fail "the simulated meter did not start"
ln -sf "$(head -n 1 "$work/sim-port")" "$WINEPREFIX/dosdevices/com1"
"$wine" "C:\\Program Files\\Quorvan Color\\bin\\quorvan-color.exe" >/dev/null 2>&1 &
wait_for '[ -n "$(window "Quorvan Color V2.2")" ]' 60 || fail "the main window did not come up"
# The search's probe is a carriage return, tried three times on a port that
# does not answer; the meter's prompt answers the first, and the search ends.
wait_for '[ -s "$work/received" ]' 30 || fail "the program sent nothing to COM1"
sleep 5
[ "$(od -An -c "$work/received" | tr -d ' \n')" = '\r' ] \
    || fail "the program did not find the meter on COM1; it wrote: $(od -An -c "$work/received" | head -n 3)"
"$wineserver" -k
"$wineserver" -w

step "the installed demo runs on its simulated meter without one"
"$wine" "C:\\Program Files\\Quorvan Color\\bin\\quorvan-color-demo.exe" >/dev/null 2>&1 &
wait_for '[ -n "$(window "Quorvan Color V2.2")" ]' 60 || fail "the demo's main window did not come up"
"$wineserver" -k
"$wineserver" -w

step "a saved record opens through its file type"
cp "$record" "$WINEPREFIX/drive_c/SAT-05.qcrec"
"$wine" start 'C:\SAT-05.qcrec' >/dev/null 2>&1 &
wait_for '[ -n "$(window "Spec-Memory")" ]' 60 || fail "the record did not open in the Spec-Memory window"

step "a record opened while the program runs goes to that program"
# The second start hands the record over and ends; there is still one main window.
timeout 60 "$wine" start /wait 'C:\SAT-05.qcrec' >/dev/null 2>&1 || fail "the second start did not end"
# A window that goes away while xdotool searches ends that search, so it is asked again.
main_windows() { (xdotool search --name "^Quorvan Color V2.2\$" 2>/dev/null || true) | wc -l; }
wait_for '[ "$(main_windows)" -eq 1 ]' 10 || fail "$(main_windows) main windows after the second start, not one"
"$wineserver" -k
"$wineserver" -w

step "the uninstaller leaves nothing behind"
"$wine" "C:\\Program Files\\Quorvan Color\\Uninstall.exe" /S >/dev/null 2>&1
"$wineserver" -w
# The uninstaller runs from a copy of itself, which Wine's server waits for.
wait_for '[ ! -e "$program" ]' 30 || fail "left behind: $(cd "$program" && find . | head -n 5 | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the Start-menu entries are left behind"
if "$wine" reg query 'HKCR\QuorvanColor.Record' >/dev/null 2>&1; then fail "the file type is left in the registry"; fi
if "$wine" reg query 'HKLM\Software\Quorvan Color' >/dev/null 2>&1; then fail "the install's registry key is left"; fi
echo "windows installer: installed, ran, opened a record and uninstalled cleanly"
