#!/usr/bin/env bash
# Starts the real window under Xvfb and passes when the page has rendered
# and its set_language call has reached the back end, and desktop_request
# answers the snapshot.
set -euo pipefail
binary="${1:?usage: gtk_smoke.sh path/to/korvale-desktop}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# GTK and WebKit keep process-wide caches until exit; leak reports from them
# say nothing about the shell.
ASAN_OPTIONS=detect_leaks=0 KORVALE_DATA="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
  timeout 120 xvfb-run -a "$binary" --smoke-test
