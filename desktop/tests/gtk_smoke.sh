#!/usr/bin/env bash
# Starts the real window under Xvfb twice. First with --smoke-test and the
# page's checks in smoke_check.js: it passes when the page has rendered, its
# set_language call has reached the back end, desktop_request answers the
# snapshot, and pick_adif opens the system's file dialog, which is closed
# with Escape as a person would and answers null. Then as the operator sees
# it, driven through WebKit's remote inspector (window_shell.mjs): a fresh
# data folder opens on Welcome, a log is created, and the screens are taken
# from the X screen as PNG files, into KORVALE_SMOKE_SHOTS when it names a
# folder; the window must fit the 1280x800 screen with its navigation
# reachable.
set -euo pipefail
binary="$(realpath "${1:?usage: gtk_smoke.sh path/to/korvale-desktop}")"
# The window's back end announces on loopback only.
export KORVALE_DISCOVERY_BIND="${KORVALE_DISCOVERY_BIND:-127.0.0.1:0}" KORVALE_DISCOVERY_TARGET="${KORVALE_DISCOVERY_TARGET:-127.0.0.1:7356}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# GTK and WebKit keep process-wide caches until exit; leak reports from them
# say nothing about the shell. Without a portal the file dialog is GTK's
# own, in this process, where the check can find it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" KORVALE_DATA="$scratch/data" XDG_CONFIG_HOME="$scratch/config" GTK_USE_PORTAL=0 \
  timeout 120 xvfb-run -a "$binary" --smoke-test "$here/smoke_check.js"

shots="${KORVALE_SMOKE_SHOTS:-$scratch/shots}"
mkdir -p "$shots" "$scratch/screen"
# The window and its web processes run on two cores only, which the typing
# in window_shell.mjs shares with busy loops of its own.
cores="$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[-2:])))')"
KORVALE_SCREEN="$scratch/screen/Xvfb_screen0" XDG_CONFIG_HOME="$scratch/config-window" \
  timeout 420 xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $scratch/screen" \
  taskset -c "$cores" node --experimental-websocket --no-warnings "$here/window_shell.mjs" "$binary" "$scratch/window-data" "$shots"
