#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

pkgs=(build-essential cmake ninja-build pkg-config libsdl2-dev libsndfile1-dev
      zlib1g-dev libegl-dev libgl-dev libgl1-mesa-dri libx11-dev libgtest-dev
      libgmock-dev libbenchmark-dev clang libclang-rt-14-dev ccache)
# The X server the real-display window test starts for itself (scripts/test.sh).
[ "${HV_WITH_XVFB:-0}" = 1 ] && pkgs+=(xvfb)

missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
