#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the art generator need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config patch \
    juce-modules-source \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    xvfb xauth x11-utils xdotool \
    python3 python3-cairo \
    libasound2-dev libfreetype-dev libx11-dev libx11-xcb1 libxcb1-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev \
    libxtst-dev \
    libcurl4-gnutls-dev libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev libfontconfig1-dev \
    fonts-dejavu-core >/dev/null
