#!/bin/sh
# The real binary on sdl12-compat (SDL 1.2 on SDL 2) instead of classic
# SDL 1.2: the show is built against the classic headers and the runtime is
# chosen with LD_LIBRARY_PATH, which the tests pass on to every binary they
# start. Runs the real-binary tests and the whole show, under the X and
# audio servers test.sh started. Build directory: $BUILD, default build.
set -eu
cd "$(dirname "$0")/../.."
. tools/packages.sh
build=$(cd "${BUILD:-build}" && pwd)
began=$(date +%s)
need libsdl1.2-compat

compat=/usr/lib/x86_64-linux-gnu/sdl12-compat
LD_LIBRARY_PATH="$compat${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH

# Proof that the selection reaches the show: one run without a soundtrack
# (it stops after setting the video mode) in which the probe names the
# library that set the mode and the loader reports SDL 2 loaded.
check=$(mktemp -d)
(cd "$check" && LD_PRELOAD="$build/tests/libprobe.so" PROBE_LOG="$check/probe.log" \
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$check/ld" "$build/demoplayer" >/dev/null 2>&1) || true
sdl=$(sed -n 's/^sdl //p' "$check/probe.log")
loaded=$(cat "$check"/ld.* | grep -c 'init: .*libSDL2-2.0.so' || true)
rm -rf "$check"
echo "compat: the video mode was set by $sdl; SDL 2 initialised: $loaded"
case "$sdl" in
"$compat"/*) ;;
*) echo "compat: the show did not run on sdl12-compat"; exit 1 ;;
esac
[ "$loaded" -ge 1 ] || { echo "compat: SDL 2 was not loaded"; exit 1; }

# A key already held when the window opens reaches a program on sdl12-compat
# only when SDL 2 takes the window's focus and reconciles the keyboard,
# some 20 frames later here; classic SDL reports it in the first frame.
# Escape pressed while the show runs ends it on both (DamagedRun, exits).
# The whole show plays beside the others (test.sh's -j3).
ctest --test-dir "$build" -L '^(binary|long)$' -E '^Ending\.EscapeHeldFromTheStart' --output-on-failure -j3 --timeout 600
echo "compat: stage $(($(date +%s) - began)) s"
