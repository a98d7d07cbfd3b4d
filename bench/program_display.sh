# Sourced by the window benchmarks: copies the built program with its language files into a
# folder of its own under $work (so no installed settings or language files are read) and starts
# a private Xvfb, exporting DISPLAY. Needs $build and $work; sets $xvfb.
mkdir -p "$work/program/Languages"
cp "$build/velltarvik" "$work/program/"
cp resources/Languages/*.ini "$work/program/Languages/"
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
