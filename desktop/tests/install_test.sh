#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks that the program,
# its icon, desktop entry and AppStream metadata land in the XDG places and
# pass the freedesktop validators.
set -euo pipefail
build="${1:?usage: install_test.sh build-dir}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component Unspecified > /dev/null
for f in bin/korvale-desktop share/applications/org.korvale.desktop.desktop \
         share/metainfo/org.korvale.desktop.metainfo.xml share/icons/hicolor/scalable/apps/org.korvale.desktop.svg; do
  [[ -e "$prefix/$f" ]] || { echo "install: $f is missing" >&2; exit 1; }
done
[[ -x "$prefix/bin/korvale-desktop" ]] || { echo "install: the program is not executable" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/org.korvale.desktop.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.korvale.desktop.metainfo.xml"
# The entry names the installed program and icon.
grep -qx 'Exec=korvale-desktop' "$prefix/share/applications/org.korvale.desktop.desktop"
grep -qx 'Icon=org.korvale.desktop' "$prefix/share/applications/org.korvale.desktop.desktop"
echo "install: ok"
