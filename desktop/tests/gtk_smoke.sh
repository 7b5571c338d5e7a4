#!/usr/bin/env bash
# Starts the real window under Xvfb and passes when the page has rendered
# and its set_language call has reached the back end, desktop_request
# answers the snapshot, and pick_adif opens the system's file dialog, which
# is closed with Escape as a person would and answers null.
set -euo pipefail
binary="${1:?usage: gtk_smoke.sh path/to/korvale-desktop}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# GTK and WebKit keep process-wide caches until exit; leak reports from them
# say nothing about the shell. Without a portal the file dialog is GTK's
# own, in this process, where the check can find it.
ASAN_OPTIONS=detect_leaks=0 KORVALE_DATA="$scratch/data" XDG_CONFIG_HOME="$scratch/config" GTK_USE_PORTAL=0 \
  timeout 120 xvfb-run -a "$binary" --smoke-test
