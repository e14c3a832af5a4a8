#!/usr/bin/env bash
# Builds the Qt kit for Windows that the windows preset builds against: qtbase
# and qtsvg 6.4.2 and libxlsxwriter 1.1.4, cross-compiled with mingw-w64 from
# Debian's source packages (qtsvg from ../shared/third-party where Debian's
# cannot be had). The kit goes into a cache outside the checkout, keyed by the
# versions and the options; a complete kit is reused at once. Runs as root or
# through sudo, as setup.sh does, for the packages and the deb-src entry.
# The last line printed is the kit's folder:
#   export QC_WINDOWS_KIT=$(scripts/windows-kit.sh | tail -n 1)
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QC_KIT_JOBS:-12}

qt_version=6.4.2
xlsxwriter_version=1.1.4
qtsvg_tarball=qtsvg-everywhere-src-$qt_version.tar.xz
# The host tools (moc, rcc, uic) come from Debian's own Qt of the same version,
# as a cross build requires.
host_qt=/usr
host_qt_cmake=/usr/lib/x86_64-linux-gnu/cmake
qtbase_options=(
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF
    # Qt Network for its local socket alone, through which a second start hands its files to the first.
    -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF -DFEATURE_openssl=OFF
    # The +dfsg source has no src/3rdparty/wintab, which the Windows platform plugin needs for tablets.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF)
qtsvg_options=(-DCMAKE_BUILD_TYPE=Release)
xlsxwriter_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF)
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools cmake ninja-build
          dpkg-dev xz-utils)

fail() {
    echo "windows-kit: $*" >&2
    exit 1
}

toolchain=$checkout/cmake/mingw-w64.cmake
[ -f "$toolchain" ] || fail "no toolchain file at $toolchain"
compiler=x86_64-w64-mingw32-g++-posix
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvan-color
# Written last, once everything is installed: a folder without it is no kit,
# and the next run builds it anew.
stamp=quorvan-color-kit.txt
# The kit's folder, named by what goes into it: the versions, the options, the
# toolchain and the compiler's version.
kit_folder() {
    local key
    key=$( {
        echo "qt $qt_version xlsxwriter $xlsxwriter_version"
        printf '%s\n' "${qtbase_options[@]}" -- "${qtsvg_options[@]}" -- "${xlsxwriter_options[@]}"
        cat "$toolchain"
        "$compiler" -dumpfullversion 2>/dev/null || echo "no compiler"
    } | sha256sum | cut -c1-12)
    echo "$cache/windows-kit-qt$qt_version-xlsxwriter$xlsxwriter_version-$key"
}

kit=$(kit_folder)
if [ -f "$kit/$stamp" ]; then
    echo "$kit"
    exit 0
fi

step() { echo "== windows-kit: $* ($(date +%T))"; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
"$checkout/scripts/install-packages.sh" "${packages[@]}"
# The compiler may have come just now.
kit=$(kit_folder)
if [ -f "$kit/$stamp" ]; then
    echo "$kit"
    exit 0
fi
step "building $kit with $jobs jobs"

mkdir -p "$cache"
# One build of a kit at a time; a second run waits for it and takes its kit.
exec 9>"$kit.lock"
flock 9
if [ -f "$kit/$stamp" ]; then
    echo "$kit"
    exit 0
fi
# Qt's CMake files name the folder they were installed to, so the kit is
# installed where it stays; until its stamp is written it is removed on any failure.
prefix=$kit
rm -rf "$prefix"
work=$(mktemp -d "$kit.build.XXXXXX")
trap 'rm -rf "$work"; [ -f "$prefix/$stamp" ] || rm -rf "$prefix"' EXIT
log=$work/build.log

# apt-get source needs a deb-src entry for the machine's own suite; Debian 12
# ships only deb entries. The new one names the same mirror and keyring.
ensure_deb_src() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:' && return 0
    local suite list=/etc/apt/sources.list.d/quorvan-color-src.sources
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$suite" ] || fail "cannot tell this system's suite from /etc/os-release for its deb-src entry"
    local stanza=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        stanza=$(awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
            $0 ~ "(^|\n)Types:[^\n]*deb" && $0 ~ "(^|\n)Suites:[^\n]*[ \t]" suite "([ \t]|$|\n)" {
                for (i = 1; i <= NF; i++) if ($i ~ /^(URIs|Components|Signed-By):/) print $i
                exit }' /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -n "$stanza" ]; then
        printf 'Types: deb-src\nSuites: %s\n%s\n' "$suite" "$stanza" | $sudo tee "$list" >/dev/null
    else
        local line
        line=$(grep -hE "^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+$suite[[:space:]]" \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1 || true)
        [ -n "$line" ] || fail "no deb entry for suite $suite to make a deb-src entry from"
        echo "deb-src${line#deb}" | $sudo tee "${list%.sources}.list" >/dev/null
    fi
    $sudo apt-get update -qq
}

# The upstream source of a Debian source package, unpacked with Debian's
# patches into $work/src/<package>; fails unless its upstream version is `version`.
debian_source() {
    local package=$1 version=$2
    mkdir -p "$work/apt/$package"
    (cd "$work/apt/$package" && apt-get source --download-only "$package" >>"$log" 2>&1) || return 1
    local dsc
    dsc=$(ls "$work/apt/$package"/*.dsc 2>/dev/null | head -n 1)
    [ -n "$dsc" ] || return 1
    local got
    got=$(sed -n 's/^Version: \(.*\)$/\1/p' "$dsc")
    got=${got#*:}
    [ "${got%%[+-]*}" = "$version" ] || fail "Debian's $package is version $got, not $version"
    mkdir -p "$work/src"
    dpkg-source --no-check --no-copy -x "$dsc" "$work/src/$package" >>"$log" 2>&1 || fail "cannot unpack $dsc"
    echo "$package $got (Debian source package)" >>"$work/sources.txt"
}

# ../shared/third-party beside the checkout, or beside any folder above it.
third_party() {
    local dir=$checkout
    while :; do
        if [ -f "$dir/shared/third-party/SHA256SUMS" ]; then
            echo "$dir/shared/third-party"
            return 0
        fi
        [ "$dir" != / ] || return 1
        dir=$(dirname "$dir")
    done
}

step "sources (log: $log)"
ensure_deb_src
debian_source qt6-base "$qt_version" || fail "cannot get Debian's source package qt6-base through apt-get source"
qtbase_src=$work/src/qt6-base
debian_source libxlsxwriter "$xlsxwriter_version" \
    || fail "cannot get Debian's source package libxlsxwriter through apt-get source"
xlsxwriter_src=$work/src/libxlsxwriter
qtsvg_src=$work/src/qt6-svg
if ! debian_source qt6-svg "$qt_version"; then
    shared=$(third_party) || fail "cannot get qt6-svg through apt-get source, and no shared/third-party beside $checkout"
    [ -f "$shared/$qtsvg_tarball" ] || fail "cannot get qt6-svg through apt-get source, nor $shared/$qtsvg_tarball"
    (cd "$shared" && grep " $qtsvg_tarball\$" SHA256SUMS | sha256sum --check --status) \
        || fail "$shared/$qtsvg_tarball does not match its checksum in SHA256SUMS"
    mkdir -p "$work/src/qt6-svg"
    tar -xJf "$shared/$qtsvg_tarball" -C "$work/src/qt6-svg" --strip-components=1 \
        || fail "cannot unpack $shared/$qtsvg_tarball"
    echo "qtsvg $qt_version ($qtsvg_tarball, $(cut -d' ' -f1 <(grep " $qtsvg_tarball\$" "$shared/SHA256SUMS")))" \
        >>"$work/sources.txt"
fi

# Ninja's "[n/N]" lines, shown as a line at every tenth of the way.
progress() {
    awk -v what="$1" '/^\[[0-9]+\/[0-9]+\]/ {
            split(substr($1, 2), f, "/"); tenth = int(10 * f[1] / f[2])
            if (tenth > shown) { shown = tenth; printf "   %s: %d%% (%d of %d)\n", what, 10 * tenth, f[1], f[2]; fflush() } }'
}

# Configure, build and install one part; its output goes to the log.
build() {
    local what=$1 src=$2 bin=$3
    shift 3
    step "$what"
    "$@" -S "$src" -B "$bin" -G Ninja >>"$log" 2>&1 || { tail -n 30 "$log" >&2; fail "cannot configure $what (log above)"; }
    cmake --build "$bin" --parallel "$jobs" 2>&1 | tee -a "$log" | progress "$what" \
        || { tail -n 30 "$log" >&2; fail "cannot build $what (log above)"; }
    cmake --install "$bin" >>"$log" 2>&1 || { tail -n 30 "$log" >&2; fail "cannot install $what (log above)"; }
}

build "qtbase $qt_version" "$qtbase_src" "$work/build-qtbase" cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH="$host_qt" -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${qtbase_options[@]}"
# The toolchain that qtbase was configured with is named again: the kit must not
# depend on the checkout that built it (the windows preset names its own).
build "qtsvg $qt_version" "$qtsvg_src" "$work/build-qtsvg" "$prefix/bin/qt-cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" "${qtsvg_options[@]}"
build "libxlsxwriter $xlsxwriter_version" "$xlsxwriter_src" "$work/build-xlsxwriter" cmake \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${xlsxwriter_options[@]}"

{
    echo "Qt $qt_version and libxlsxwriter $xlsxwriter_version for x86_64 Windows, built with $compiler $("$compiler" -dumpfullversion)"
    echo "built $(date -u +%FT%TZ)"
    cat "$work/sources.txt"
} >"$prefix/$stamp.new"
mv "$prefix/$stamp.new" "$prefix/$stamp"
step "kit complete: $(du -sh "$kit" | cut -f1)"
echo "$kit"
