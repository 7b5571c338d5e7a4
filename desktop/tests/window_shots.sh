#!/usr/bin/env bash
# One screen's shots from the real window under Xvfb, as PNG files in
# SHOTS_FOLDER; window_SCREEN_shots.mjs says which. With a log maker the
# data folder starts with a generated log of 10,000 contacts (WebGL runs
# through Mesa's software renderer).
#   window_shots.sh SCREEN path/to/korvale-desktop SHOTS_FOLDER [path/to/korvale_make_log]
set -euo pipefail
usage="usage: window_shots.sh SCREEN path/to/korvale-desktop SHOTS_FOLDER [path/to/korvale_make_log]"
screen="${1:?$usage}"
binary="$(realpath "${2:?$usage}")"
shots="$(realpath -m "${3:?$usage}")"
make_log="${4:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/window_${screen}_shots.mjs"
[[ -f "$script" ]] || { echo "window_shots.sh: no $script" >&2; exit 2; }
# The window's back end announces on loopback only.
export KORVALE_DISCOVERY_BIND="${KORVALE_DISCOVERY_BIND:-127.0.0.1:0}" KORVALE_DISCOVERY_TARGET="${KORVALE_DISCOVERY_TARGET:-127.0.0.1:7356}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/screen"
if [[ -n "$make_log" ]]; then "$(realpath "$make_log")" "$scratch/data" 10000 > /dev/null; fi
KORVALE_SCREEN="$scratch/screen/Xvfb_screen0" \
  timeout 600 xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $scratch/screen" \
  node --experimental-websocket --no-warnings "$script" "$binary" "$scratch" "$shots"
