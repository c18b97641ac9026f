#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Installs the build into a throw-away prefix and builds the example client
# against the installed files: through pkg-config with the C compiler
# alone and through the CMake package, each against the shared and against
# the static library, which must give the build tree's output.  A cross build also gives
# its toolchain file and the command that runs its programs (the emulator
# with its arguments).
# Without pkg-config its links are left out and, the rest checked, the
# test skips (exit status 77), or fails under CI=true.
# usage: check_install.sh BUILD_DIR SOURCE_DIR C_COMPILER CMAKE VERSION [TOOLCHAIN EMULATOR...]
set -eu
. "$(dirname "$0")/../support/missing_tool.sh"
have_pkg_config=true
command -v pkg-config > /dev/null 2>&1 || have_pkg_config=false
build=$1 src=$2 cc=$3 cmake=$4 version=$5
shift 5
toolchain=${1-}
[ $# -eq 0 ] || shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"

libdir=$(dirname "$(find "$prefix" -name 'libkestova.so.0.*' -type f | head -n 1)")
[ -f "$libdir/libkestova.so.$version" ] || { echo "no libkestova.so.$version"; exit 1; }
[ "$(readlink "$libdir/libkestova.so.0")" = "libkestova.so.$version" ] || { echo "bad SONAME link"; exit 1; }
[ "$(readlink "$libdir/libkestova.so")" = libkestova.so.0 ] || { echo "bad development link"; exit 1; }
[ -f "$prefix/include/kestova.h" ] || { echo "header not installed"; exit 1; }

# Paths written when installing: the prefix given to cmake --install,
# not the one the build was configured with, and the files they name are
# there.
grep -qx "prefix=$prefix" "$libdir/pkgconfig/kestova.pc" ||
  { echo "kestova.pc does not say prefix=$prefix:"; cat "$libdir/pkgconfig/kestova.pc"; exit 1; }
if grep -rl "@KESTOVA_INSTALL_PREFIX@" "$prefix"; then echo "the files above keep a placeholder"; exit 1; fi
# installed_path PAGE WHAT: the installed path that PAGE (kestova.1 or
# kestova.3) names in its line ".I \%PATH" or ".IR \%PATH ." ending in WHAT
# is under the prefix and exists.
installed_path() {
  page=$(find "$prefix" -name "$1" -type f)
  path=$(sed -n 's/^\.IR* \\%\([^ ]*\).*/\1/p' "$page" | sed 's/\\-/-/g' | grep -e "$2\$" | head -n 1)
  case $path in
    "$prefix"/*) [ -e "$path" ] || { echo "$1 names $path, which is not installed"; exit 1; } ;;
    *) echo "$1 names ${path:-no path} for $2, not a path under $prefix"; exit 1 ;;
  esac
}
installed_path kestova.3 /examples
if [ -f "$build/tools/kestova/kestova" ]; then
  installed_path kestova.1 /bash-completion/completions/kestova
fi

expected="$tmp/expected"
# The client's output and exit status, from the build tree, are what the
# installed copies must give too.  Programs run through the emulator, the
# script's remaining arguments (none natively).
run() { "$@" > "$tmp/out" && echo "status 0" >> "$tmp/out" || echo "status $?" >> "$tmp/out"; cat "$tmp/out"; }
run "$@" "$build/examples/typical_request" > "$expected"

# pkg-config, C only.
if $have_pkg_config; then
PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
[ "$(pkg-config --modversion kestova)" = "$version" ] || { echo "pkg-config version"; exit 1; }
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS-} ${LDFLAGS-} -o "$tmp/client-pc" \
  "$src/examples/typical_request.c" $(pkg-config --cflags --libs kestova)
LD_LIBRARY_PATH=$libdir run "$@" "$tmp/client-pc" > "$tmp/out-pc"
cmp "$expected" "$tmp/out-pc"
# It really ran against the installed copy.  (Under emulation the target's
# loader finds no other copy of its kind: only the target's own libraries
# and the host's, which it skips.)
if [ -z "$toolchain" ]; then
  LD_LIBRARY_PATH=$libdir ldd "$tmp/client-pc" | grep -q "$libdir/libkestova.so.0" ||
    { echo "client did not resolve the installed library"; exit 1; }
fi
fi

# A tool of its own over the checked readers, against the installed header
# and library alone: its new names come from the new version node, outside
# the released one, in the library and in the program's references.
if $have_pkg_config; then
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS-} ${LDFLAGS-} -o "$tmp/checked-client" \
  "$src/tests/c/checked_client.c" $(pkg-config --cflags --libs kestova) -pthread
LD_LIBRARY_PATH=$libdir "$@" "$tmp/checked-client" > "$tmp/checked.out" ||
  { echo "the checked client against the installed library:"; cat "$tmp/checked.out"; exit 1; }
for name in kestova_parse_u32 kestova_parse_prefix kestova_split_words kestova_error_name; do
  readelf --dyn-syms -W "$libdir/libkestova.so.$version" | grep -q " $name@@KESTOVA_0.2\$" ||
    { echo "$name is not in the library's node KESTOVA_0.2"; exit 1; }
  readelf --dyn-syms -W "$tmp/checked-client" | grep -q " $name@KESTOVA_0.2" ||
    { echo "the checked client does not take $name from KESTOVA_0.2"; exit 1; }
done
fi

# Static, with the C compiler alone: the archive named, and pkg-config's
# flags for a static link.  The programs need no libkestova and run
# without a library path.
[ -f "$libdir/libkestova.a" ] || { echo "libkestova.a not installed"; exit 1; }
needs_no_libkestova() {
  if readelf -d "$1" | grep -q 'NEEDED.*libkestova'; then
    echo "$1 needs a libkestova"; exit 1
  fi
}
if $have_pkg_config; then
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS-} ${LDFLAGS-} -o "$tmp/client-a" \
  "$src/examples/typical_request.c" $(pkg-config --cflags --libs-only-L kestova) -l:libkestova.a
needs_no_libkestova "$tmp/client-a"
run "$@" "$tmp/client-a" > "$tmp/out-a"
cmp "$expected" "$tmp/out-a"
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS-} ${LDFLAGS-} -o "$tmp/client-pc-static" \
  "$src/examples/typical_request.c" $(pkg-config --cflags kestova) \
  -Wl,-Bstatic $(pkg-config --static --libs kestova) -Wl,-Bdynamic
needs_no_libkestova "$tmp/client-pc-static"
run "$@" "$tmp/client-pc-static" > "$tmp/out-pc-static"
cmp "$expected" "$tmp/out-pc-static"
fi

# CMake package, kestova::kestova and kestova::kestova_static.
consumer() {
  if [ -z "$toolchain" ]; then
    CC=$cc "$cmake" -S "$src/examples/consumer" -B "$1" \
      -DCMAKE_PREFIX_PATH="$prefix" "$2" > "$1.log"
  else
    # A cross build searches for packages only inside the target's root, so
    # the package is given by its directory.
    "$cmake" -S "$src/examples/consumer" -B "$1" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dkestova_DIR="$libdir/cmake/kestova" "$2" > "$1.log"
  fi
  "$cmake" --build "$1" >> "$1.log"
}
consumer "$tmp/consumer" -DKESTOVA_CONSUMER_STATIC=OFF
LD_LIBRARY_PATH=$libdir run "$@" "$tmp/consumer/typical_request" > "$tmp/out-cmake"
cmp "$expected" "$tmp/out-cmake"
consumer "$tmp/consumer-static" -DKESTOVA_CONSUMER_STATIC=ON
needs_no_libkestova "$tmp/consumer-static/typical_request"
run "$@" "$tmp/consumer-static/typical_request" > "$tmp/out-cmake-static"
cmp "$expected" "$tmp/out-cmake-static"
if ! $have_pkg_config; then
  echo "install and find_package checks passed, shared and static; no pkg-config links"
  skip_or_fail install_and_link_from_c_and_cmake pkg-config pkgconf
fi
echo "install, pkg-config and find_package checks passed, shared and static"
