#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, builds the examples as an
# outside project twice (find_package(tavik), then pkg-config) and runs them
# against the installed simulated camera on 127.0.0.1.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
camsim_pid=
cleanup() {
  [[ -n $camsim_pid ]] && kill "$camsim_pid" 2>/dev/null && wait "$camsim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/tavik/camera.h include/tavik/version.h lib/libtavik.so lib/cmake/tavik/tavikConfig.cmake \
         lib/cmake/tavik/tavikConfigVersion.cmake lib/pkgconfig/tavik.pc bin/tavik bin/tavik-camsim; do
  [[ -e $prefix/$f ]] || { echo "not installed: $f"; exit 1; }
done
# Only the public API leaves the library.
if nm -DC --defined-only "$prefix/lib/libtavik.so" | grep -v ' tavik::' | grep -q .; then
  echo "libtavik.so exports more than the tavik namespace:"
  nm -DC --defined-only "$prefix/lib/libtavik.so" | grep -v ' tavik::' | head
  exit 1
fi

# 1. find_package(tavik)
cmake -S "$source/examples" -B "$work/by-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/by-cmake" >/dev/null

# 2. pkg-config, with no flags of our own
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
mkdir -p "$work/by-pkg-config"
for example in snapshot live; do
  # shellcheck disable=SC2046  # the flags are words
  c++ "$source/examples/$example.cpp" -o "$work/by-pkg-config/$example" $(pkg-config --cflags --libs tavik)
done

# The installed simulated camera, on an ephemeral loopback port.
"$prefix/bin/tavik-camsim" --http-port 0 >"$work/camsim.out" 2>&1 &
camsim_pid=$!
for _ in $(seq 50); do
  grep -q 'camsim: http' "$work/camsim.out" && break
  sleep 0.1
done
port=$(grep -o 'camsim: http 127.0.0.1:[0-9]*' "$work/camsim.out" | cut -d: -f3)
[[ -n $port ]] || { echo "the simulated camera did not start:"; cat "$work/camsim.out"; exit 1; }
camera=127.0.0.1:$port

export LD_LIBRARY_PATH=$prefix/lib  # the pkg-config build carries no run path
for how in by-cmake by-pkg-config; do
  "$work/$how/snapshot" "$camera" admin "$work/$how.jpg"
  [[ $(head -c 2 "$work/$how.jpg" | od -An -tx1 | tr -d ' ') == ffd8 ]] || { echo "$how: no JPEG"; exit 1; }
  out=$("$work/$how/live" "$camera" admin 1)
  [[ $out == *"picture 1: "*" pictures, "* ]] || { echo "$how: live showed no pictures: $out"; exit 1; }
done
# A failure is told in words and fails the program.
if out=$("$work/by-cmake/snapshot" "$camera" wrong "$work/no.jpg" 2>&1); then
  echo "a wrong password was taken"; exit 1
fi
[[ $out == *"login refused"* ]] || { echo "unexpected: $out"; exit 1; }
echo "installed, built twice and ran against $camera"
