#!/usr/bin/env bash
# The confirmations dialog: marking by hand and the QRZ logbook tab against
# a fake QRZ logbook, from the real window under Xvfb, as PNG files in
# SHOTS_FOLDER (window_confirmations_shots.mjs says which).
#   window_confirmations_shots.sh path/to/korvale-desktop SHOTS_FOLDER
set -euo pipefail
binary="$(realpath "${1:?usage: window_confirmations_shots.sh path/to/korvale-desktop SHOTS_FOLDER}")"
# The window's back end announces on loopback only.
export KORVALE_DISCOVERY_BIND="${KORVALE_DISCOVERY_BIND:-127.0.0.1:0}" KORVALE_DISCOVERY_TARGET="${KORVALE_DISCOVERY_TARGET:-127.0.0.1:7356}"
shots="$(realpath -m "${2:?usage: window_confirmations_shots.sh path/to/korvale-desktop SHOTS_FOLDER}")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/screen"
KORVALE_SCREEN="$scratch/screen/Xvfb_screen0" \
  timeout 600 xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $scratch/screen" \
  node --experimental-websocket --no-warnings "$here/window_confirmations_shots.mjs" "$binary" "$scratch" "$shots"
