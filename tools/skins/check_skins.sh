#!/bin/sh
# Checks that the committed skin images are what tools/skins/make_skins.py draws. Debian's own
# python3 carries pycairo (python3-cairo), so it is tried first; 77 means skipped.
here=$(dirname "$0")
for py in /usr/bin/python3 python3; do
  if command -v "$py" >/dev/null 2>&1 && "$py" -c "import cairo" 2>/dev/null; then
    exec "$py" "$here/make_skins.py" --check
  fi
done
echo "skins: no python3 with pycairo (python3-cairo); the skin check is skipped"
exit 77
