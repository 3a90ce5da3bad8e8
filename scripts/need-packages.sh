#!/usr/bin/env bash
# Installs the named Debian packages that are missing, through apt-get
# (with sudo when not run as root). Usage: need-packages.sh PACKAGE...
set -euo pipefail
missing=()
for package in "$@"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing Debian packages: ${missing[*]}"
# sudo resets the environment, so the frontend setting goes through env as root.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
# Another apt-get (an unattended upgrade, a second build) may hold the lock for
# a while; wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${as_root[@]}" "${apt[@]}" update
# apt's own progress, so that a long download does not look like a hang.
"${as_root[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
