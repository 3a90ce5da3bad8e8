#!/usr/bin/env bash
# Builds the Debian packages from a built tree and checks them: lintian finds
# no errors, each package carries its files, its dependencies can be met here,
# the version is the same everywhere it is written, the programs start, and
# the development package builds a program through CMake and pkg-config, and
# each package holds its README and manuals as the source tree has them.
# Whatever is installed on this machine (these packages included) does not
# change the outcome. Everything is written under WORK-DIR.
# Usage: package_test.sh BUILD-DIR WORK-DIR CMAKE window|no-window PACKAGE...
set -euo pipefail
build=$1
work=$2
cmake=$3
window=$4
shift 4
packages=("$@")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
fail() {
    echo "FAIL: $*"
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cpack=$(dirname "$cmake")/cpack
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
# A package without its Depends, or any other warning, is a fault of the packaging.
! grep -E -i 'warning|not set' "$work/cpack.log" || fail "cpack warns"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
arch=$(dpkg --print-architecture)

made=$(cd "$work" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
wanted=$(for p in "${packages[@]}"; do echo "${p}_${version}_${arch}.deb"; done | sort | tr '\n' ' ')
[ "$made" = "$wanted" ] || fail "cpack made [$made], not [$wanted]"

lintian --display-info --tag-display-limit 0 "$work"/*.deb >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
# Built as Debian builds its own: PIE, full RELRO with bind-now, fortified.
! grep -q ': hardening-' "$work/lintian.log" || fail "lintian finds the programs not hardened"

# has PACKAGE PATH...: each path (a shell pattern) is in the unpacked package.
has() {
    local package=$1 path found
    shift
    for path in "$@"; do
        found=$(cd "$work/$package" && compgen -G "$path" || true)
        [ -n "$found" ] || fail "$package lacks $path"
    done
}
# documents PACKAGE SOURCE...: each source file (a path in the source tree) is in the package's
# /usr/share/doc folder with the same bytes, compressed with gzip when it is a document of text.
documents() {
    local package=$1 source installed
    shift
    for source in "$@"; do
        installed=$work/$package/usr/share/doc/$package/$(basename "$source")
        case $source in
        *.md)
            [ -f "$installed.gz" ] || fail "$package lacks usr/share/doc/$package/$(basename "$source").gz"
            zcat "$installed.gz" | cmp -s - "$source_dir/$source" || fail "$package: $installed.gz is not $source"
            ;;
        *)
            [ -f "$installed" ] || fail "$package lacks usr/share/doc/$package/$(basename "$source")"
            cmp -s "$installed" "$source_dir/$source" || fail "$package: $installed is not $source"
            ;;
        esac
    done
}
# field PACKAGE NAME: a control field of the package.
field() { dpkg-deb -f "$work/${1}_${version}_${arch}.deb" "$2"; }

for package in "${packages[@]}"; do
    dpkg-deb -x "$work/${package}_${version}_${arch}.deb" "$work/$package"
    has "$package" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"
    # Each package's README, and the manual of what it holds.
    case $package in
    morvane) documents morvane README.md docs/filter.md docs/performance.md ;;
    morvane-dev) documents morvane-dev README.md docs/library.md ;;
    python3-morvane) documents python3-morvane README.md docs/python.md ;;
    esac
    # Both packages come from one source, which the changelog names.
    [ "$(zcat "$work/$package/usr/share/doc/$package/changelog.gz" | head -n 1)" = \
        "morvane ($version) unstable; urgency=medium" ] || fail "$package: the changelog's entry is not $version"
    # The dependencies can be met from the archive, whether or not the
    # package itself is installed already.
    depends=$(field "$package" Depends)
    if [ -n "$depends" ]; then
        apt-get satisfy --simulate "$depends" >"$work/$package.satisfy" 2>&1 ||
            { cat "$work/$package.satisfy"; fail "$package: apt cannot meet Depends: $depends"; }
    fi
done

# The programs.
root=$work/morvane
has morvane usr/bin/morvane-cli usr/share/man/man1/morvane-cli.1.gz
depends=$(field morvane Depends)
grep -q 'libstdc++6' <<<"$depends" || fail "Depends lacks the C++ library: $depends"
[ "$("$root/usr/bin/morvane-cli" 'page?a=1&b=')" = 'page//a/1' ] || fail "the packaged morvane-cli"
[ "$("$root/usr/bin/morvane-cli" --version)" = "morvane-cli $version" ] || fail "morvane-cli --version is not $version"
programs=(morvane-cli)
pages=(morvane-cli)
if [ "$window" = window ]; then
    programs+=(morvane)
    pages+=(morvane)
    has morvane usr/bin/morvane usr/share/applications/org.morvane.Morvane.desktop \
        usr/share/metainfo/org.morvane.Morvane.metainfo.xml \
        usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/org.morvane.Morvane.png \
        usr/share/icons/hicolor/scalable/apps/org.morvane.Morvane.svg
    documents morvane docs/window.md docs/screenshot.png docs/screenshot-sans-12.png
    grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt: $depends"
    # Wayland without XWayland, and Qt's own texts in the user's language;
    # both can be met here.
    recommends=$(field morvane Recommends)
    for wanted in qt6-wayland qt6-translations-l10n; do
        grep -qw -- "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted: $recommends"
    done
    apt-get satisfy --simulate "$recommends" >"$work/recommends.satisfy" 2>&1 ||
        { cat "$work/recommends.satisfy"; fail "apt cannot meet Recommends: $recommends"; }
    # The menu finds the icon by the entry's Icon= name.
    grep -qx 'Icon=org.morvane.Morvane' "$root/usr/share/applications/org.morvane.Morvane.desktop" ||
        fail "the entry names another icon"
    # The packaged window starts and keeps running until it is closed.
    status=0
    QT_QPA_PLATFORM=offscreen timeout 2 "$root/usr/bin/morvane" >"$work/morvane.log" 2>&1 || status=$?
    [ "$status" = 124 ] || { cat "$work/morvane.log"; fail "the packaged window exited with $status"; }
else
    [ ! -e "$root/usr/bin/morvane" ] || fail "a build without the window packages it"
    [ ! -e "$root/usr/share/doc/morvane/window.md.gz" ] || fail "a build without the window packages its manual"
    ! grep -q 'libqt6' <<<"$depends" || fail "a build without the window depends on Qt: $depends"
fi
# The stack protector, which lintian does not check: each program calls its failure path.
for program in "${programs[@]}"; do
    readelf --dyn-syms -W "$root/usr/bin/$program" | grep ' __stack_chk_fail' >/dev/null ||
        fail "$program is built without the stack protector"
done
for page in "${pages[@]}"; do
    title=$(zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1)
    [[ "$title" == ".TH "*" \"Morvane $version\" "* ]] || fail "the manual page of $page says: $title"
done

# The core for developers: a program built against the unpacked package,
# once through find_package and once through pkg-config.
if [[ " ${packages[*]} " == *" morvane-dev "* ]]; then
    dev=$work/morvane-dev
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    has morvane-dev usr/include/morvane/conversion.h "usr/lib/$multiarch/libmorvane.a" \
        "usr/lib/$multiarch/pkgconfig/morvane.pc" "usr/lib/$multiarch/cmake/Morvane/MorvaneConfig.cmake"
    outside=$(find "$dev/usr/lib" -mindepth 1 -maxdepth 1 ! -name "$multiarch")
    [ -z "$outside" ] || fail "morvane-dev has files outside usr/lib/$multiarch: $outside"
    # morvane.pc as installed: /usr, whose include folder the compiler searches anyway.
    pc() { PKG_CONFIG_LIBDIR=$dev/usr/lib/$multiarch/pkgconfig pkg-config "$@" morvane; }
    [ "$(pc --variable=includedir)|$(pc --variable=libdir)" = "/usr/include|/usr/lib/$multiarch" ] ||
        fail "morvane.pc names $(pc --variable=includedir) and $(pc --variable=libdir)"
    [ -z "$(pc --cflags | tr -d ' ')" ] || fail "pkg-config --cflags morvane gives '$(pc --cflags)'"
    # The compiler's C++ library, for which the static library is built.
    grep -Eq '^libstdc\+\+-[0-9]+-dev$' <<<"$(field morvane-dev Depends)" ||
        fail "morvane-dev depends on '$(field morvane-dev Depends)'"
    [ "$(field morvane-dev Section)" = libdevel ] || fail "morvane-dev is not in section libdevel"
    [ "$(field morvane-dev Architecture)" = "$arch" ] || fail "morvane-dev is not built for $arch"
    bash "$(dirname "$0")/consumer_test.sh" "$dev/usr" "$work/consumer" || fail "a program built against morvane-dev"
fi
# The Python module, for Debian's Python: importable from the unpacked
# package, and once installed with apt-get, from Debian's python3 as it starts.
if [[ " ${packages[*]} " == *" python3-morvane "* ]]; then
    site=usr/lib/python3/dist-packages
    has python3-morvane "$site/morvane.cpython-*.so" "$site/morvane-stubs/__init__.pyi"
    [ "$(field python3-morvane Section)" = python ] || fail "python3-morvane is not in section python"
    grep -q 'python3 (<< ' <<<"$(field python3-morvane Depends)" || fail "python3-morvane does not name its Python"
    # imports CONTEXT [PYTHONPATH]: Debian's python3, started outside the build tree, imports and converts.
    imports() {
        local out
        out=$(cd / && env -i PATH=/usr/bin:/bin ${2:+PYTHONPATH="$2"} /usr/bin/python3 -c \
            'import morvane; print(morvane.__file__); print(morvane.convert("page?a=1&b="))') ||
            fail "$1: import morvane"
        [ "$(sed -n 2p <<<"$out")" = 'page//a/1' ] || fail "$1: the module converts to: $out"
        sed -n 1p <<<"$out"
    }
    from=$(imports "the unpacked python3-morvane" "$work/python3-morvane/$site")
    [[ "$from" == "$work/python3-morvane/$site/"* ]] || fail "the unpacked module is not the one imported: $from"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
    if "${as_root[@]}" true 2>/dev/null; then
        installed=$(dpkg-query -W -f='${Status}' python3-morvane 2>/dev/null || true)
        apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
        "${apt[@]}" install -y --no-install-recommends "$work/python3-morvane_${version}_${arch}.deb" \
            >"$work/python-install.log" 2>&1 || { cat "$work/python-install.log"; fail "apt-get install python3-morvane"; }
        from=$(imports "the installed python3-morvane")
        # A package that was not there before goes again.
        if [ "$installed" != "install ok installed" ]; then
            "${apt[@]}" purge -y python3-morvane >>"$work/python-install.log" 2>&1 || fail "apt-get purge python3-morvane"
        fi
        [[ "$from" == "/$site/morvane.cpython-"*.so ]] || fail "the installed module is not the one imported: $from"
    else
        echo "python3-morvane: not installed with apt-get (needs root or sudo without a password)"
    fi
fi
echo "packages checked: ${packages[*]} ($version)"
