#!/usr/bin/env bash
# Builds the Debian packages from a built tree and checks them: lintian finds
# no errors, each package carries its files, its dependencies can be met here,
# the version is the same everywhere it is written, the programs start, and
# the development package builds a program through CMake and pkg-config.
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
fail() {
    echo "FAIL: $*"
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cpack=$(dirname "$cmake")/cpack
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
arch=$(dpkg --print-architecture)

made=$(cd "$work" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
wanted=$(for p in "${packages[@]}"; do echo "${p}_${version}_${arch}.deb"; done | sort | tr '\n' ' ')
[ "$made" = "$wanted" ] || fail "cpack made [$made], not [$wanted]"

lintian --tag-display-limit 0 "$work"/*.deb >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"

# has PACKAGE PATH...: each path (a shell pattern) is in the unpacked package.
has() {
    local package=$1 path found
    shift
    for path in "$@"; do
        found=$(cd "$work/$package" && compgen -G "$path" || true)
        [ -n "$found" ] || fail "$package lacks $path"
    done
}
# field PACKAGE NAME: a control field of the package.
field() { dpkg-deb -f "$work/${1}_${version}_${arch}.deb" "$2"; }

for package in "${packages[@]}"; do
    dpkg-deb -x "$work/${package}_${version}_${arch}.deb" "$work/$package"
    has "$package" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"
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
pages=(morvane-cli)
if [ "$window" = window ]; then
    pages+=(morvane)
    has morvane usr/bin/morvane usr/share/applications/org.morvane.Morvane.desktop \
        usr/share/metainfo/org.morvane.Morvane.metainfo.xml \
        usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/org.morvane.Morvane.png \
        usr/share/icons/hicolor/scalable/apps/org.morvane.Morvane.svg
    grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt: $depends"
    # The menu finds the icon by the entry's Icon= name.
    grep -qx 'Icon=org.morvane.Morvane' "$root/usr/share/applications/org.morvane.Morvane.desktop" ||
        fail "the entry names another icon"
    # The packaged window starts and keeps running until it is closed.
    status=0
    QT_QPA_PLATFORM=offscreen timeout 2 "$root/usr/bin/morvane" >"$work/morvane.log" 2>&1 || status=$?
    [ "$status" = 124 ] || { cat "$work/morvane.log"; fail "the packaged window exited with $status"; }
else
    [ ! -e "$root/usr/bin/morvane" ] || fail "a build without the window packages it"
    ! grep -q 'libqt6' <<<"$depends" || fail "a build without the window depends on Qt: $depends"
fi
for page in "${pages[@]}"; do
    title=$(zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1)
    [[ "$title" == ".TH "*" \"Morvane $version\" "* ]] || fail "the manual page of $page says: $title"
done

# The core for developers: a program built against the unpacked package,
# once through find_package and once through pkg-config.
if [[ " ${packages[*]} " == *" morvane-dev "* ]]; then
    dev=$work/morvane-dev
    has morvane-dev usr/include/morvane/conversion.h
    [ -n "$(find "$dev/usr/lib" -name '*.a')" ] || fail "morvane-dev lacks the static library"
    [ "$(field morvane-dev Section)" = libdevel ] || fail "morvane-dev is not in section libdevel"
    [ "$(field morvane-dev Architecture)" = "$arch" ] || fail "morvane-dev is not built for $arch"
    mkdir -p "$work/consumer"
    cat >"$work/consumer/main.cpp" <<'CPP'
#include <morvane/conversion.h>

#include <iostream>

int main()
{
    const auto path = morvane::Convert("page?a=1&b=", morvane::Mode::PathForm);
    std::cout << (path ? path.value() : "no result") << '\n';
}
CPP
    cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
find_package(Morvane REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Morvane::conversion)
CMAKE
    "$cmake" -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$dev/usr" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
        >"$work/consumer.log" 2>&1 &&
        "$cmake" --build "$work/consumer/build" >>"$work/consumer.log" 2>&1 ||
        { cat "$work/consumer.log"; fail "a program does not build through find_package(Morvane)"; }
    # The one found is the unpacked one, not one installed on this machine.
    grep -q "Morvane_DIR:PATH=$dev/" "$work/consumer/build/CMakeCache.txt" ||
        fail "find_package(Morvane) found $(grep Morvane_DIR "$work/consumer/build/CMakeCache.txt")"
    [ "$("$work/consumer/build/consumer")" = 'page//a/1' ] || fail "the program built through CMake"

    pc=$(find "$dev" -name morvane.pc)
    [ -n "$pc" ] || fail "morvane-dev lacks morvane.pc"
    flags=$(PKG_CONFIG_LIBDIR=$(dirname "$pc") PKG_CONFIG_SYSROOT_DIR=$dev pkg-config --cflags --libs morvane) ||
        fail "pkg-config cannot read morvane.pc"
    # shellcheck disable=SC2086 # the flags are words
    c++ -std=c++20 -o "$work/consumer/by-pkg-config" "$work/consumer/main.cpp" $flags ||
        fail "a program does not build through pkg-config ($flags)"
    [ "$("$work/consumer/by-pkg-config")" = 'page//a/1' ] || fail "the program built through pkg-config"
fi
echo "packages checked: ${packages[*]} ($version)"
