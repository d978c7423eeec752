#!/usr/bin/env bash
# Remakes ui/jakarta.woff2: the Latin subset of Plus Jakarta Sans, variable on
# the weight axis (200 to 800), exactly as the fontsource package ships it.
# The version is pinned so the page tier can compare the bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
version=5.3.0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent "@fontsource-variable/plus-jakarta-sans@$version" >/dev/null)
tar -xzf "$tmp"/*.tgz -C "$tmp" package/files/plus-jakarta-sans-latin-wght-normal.woff2
cp "$tmp/package/files/plus-jakarta-sans-latin-wght-normal.woff2" ui/jakarta.woff2
echo "ui/jakarta.woff2: $(stat -c %s ui/jakarta.woff2) bytes"
