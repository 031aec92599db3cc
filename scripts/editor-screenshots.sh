#!/usr/bin/env bash
# Makes the README's pictures of the editor (docs/editor-*.png) from the pictures the editor's
# CI step writes: run scripts/test.d/65-editor.sh first (it needs Xvfb, Mesa, jalv, JACK).
set -euo pipefail
shots=build/native/editor-shots
for name in editor-playing editor-frozen; do cp "$shots/$name.png" "docs/$name.png"; done
cp "$shots/jalv-gtk3.png" docs/editor-jalv-gtk3.png
echo "docs/editor-playing.png docs/editor-frozen.png docs/editor-jalv-gtk3.png"
