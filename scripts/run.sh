#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, installs the plug-ins
# into the user's plug-in folders and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BRAK_BUILD_DIR:-build}"
ARTEFACTS="$BUILD_DIR/packaging/Brak_artefacts/Release"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Brak.vst3"
cp -R "$ARTEFACTS/VST3/Brak.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Brak.vst3"

CLAP_FILE=$(find "$BUILD_DIR" -name Brak.clap -type f | head -n 1)
if [ -n "$CLAP_FILE" ]; then
    mkdir -p "$HOME/.clap"
    cp "$CLAP_FILE" "$HOME/.clap/Brak.clap"
    echo "Installed $HOME/.clap/Brak.clap"
fi

STANDALONE="$ARTEFACTS/Standalone/Brak"
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting the standalone program under Xvfb"
    exec xvfb-run -a "$STANDALONE"
fi
exec "$STANDALONE"
