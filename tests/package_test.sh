#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, checks it with
# lintian (no errors), and checks that it carries the menu entry, the icons
# and a program that starts.
# Usage: package_test.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/morvane usr/bin/morvane-cli \
    usr/share/applications/org.morvane.Morvane.desktop \
    usr/share/metainfo/org.morvane.Morvane.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/org.morvane.Morvane.png \
    usr/share/icons/hicolor/32x32/apps/org.morvane.Morvane.png \
    usr/share/icons/hicolor/48x48/apps/org.morvane.Morvane.png \
    usr/share/icons/hicolor/scalable/apps/org.morvane.Morvane.svg \
    usr/share/doc/morvane/copyright; do
    [ -e "$work/root/$file" ] || { echo "FAIL: the package lacks $file"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "FAIL: Depends lacks Qt"; exit 1; }
# The menu finds the icon by the entry's Icon= name.
grep -qx 'Icon=org.morvane.Morvane' "$work/root/usr/share/applications/org.morvane.Morvane.desktop" ||
    { echo "FAIL: the entry names another icon"; exit 1; }
# apt would install it here, with every dependency met.
apt-get install --simulate "$deb" 2>/dev/null | grep -q '^Inst morvane ' ||
    { echo "FAIL: apt would not install the package:"; apt-get install --simulate "$deb"; exit 1; }

# The packaged program starts and keeps running until it is closed.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$work/root/usr/bin/morvane" || status=$?
[ "$status" = 124 ] || { echo "FAIL: the packaged program exited with $status"; exit 1; }
[ "$("$work/root/usr/bin/morvane-cli" 'page?a=1&b=')" = 'page//a/1' ] || { echo "FAIL: morvane-cli"; exit 1; }
echo "package: $(basename "$deb") checked"
