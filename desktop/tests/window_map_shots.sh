#!/usr/bin/env bash
# The log map on a generated log of 10,000 contacts and the path map of the
# contact context, from the real window under Xvfb (WebGL through Mesa's
# software renderer), as PNG files in SHOTS_FOLDER (window_map_shots.mjs
# says which).
#   window_map_shots.sh path/to/korvale-desktop path/to/korvale_make_log SHOTS_FOLDER
set -euo pipefail
usage="usage: window_map_shots.sh path/to/korvale-desktop path/to/korvale_make_log SHOTS_FOLDER"
binary="$(realpath "${1:?$usage}")"
make_log="$(realpath "${2:?$usage}")"
shots="$(realpath -m "${3:?$usage}")"
# The window's back end announces on loopback only.
export KORVALE_DISCOVERY_BIND="${KORVALE_DISCOVERY_BIND:-127.0.0.1:0}" KORVALE_DISCOVERY_TARGET="${KORVALE_DISCOVERY_TARGET:-127.0.0.1:7356}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/screen"
"$make_log" "$scratch/data" 10000 > /dev/null
KORVALE_SCREEN="$scratch/screen/Xvfb_screen0" \
  timeout 600 xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $scratch/screen" \
  node --experimental-websocket --no-warnings "$here/window_map_shots.mjs" "$binary" "$scratch" "$shots"
