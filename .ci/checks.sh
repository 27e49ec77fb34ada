# The checks of `./dev check`, which sources this file. Each function check_NAME is one of them.

all_checks=(lint gcc clang sanitizers 32bit packager example install subproject bench)

# The oldest processor that each build is meant for: SSE3, SSE41 and AVX10.
oldest_processors=(Opteron_G1 Penryn SandyBridge)

# tree NAME COMPILER BUILD-TYPE CMAKE-OPTION...: builds with warnings as errors, and sets $tree.
tree() {
  tree=$root/build-check/$1
  echo "--- $1"
  build "$tree" -DCMAKE_CXX_COMPILER="$2" -DCMAKE_BUILD_TYPE="$3" -DPELMO_WERROR=ON "${@:4}" \
    >/dev/null
}

# Runs a command, and shows the lines of its output that match, or all of it if it fails.
summarized() {
  local pattern=$1 output
  shift
  output=$("$@" 2>&1) || { echo "$output" && return 1; }
  grep -E "$pattern" <<<"$output"
}

test_tree() { summarized 'tests passed|Skipped' run_tests "$tree"; }

# Runs a test program on each emulated processor, where one instruction too new ends it.
test_on_old_processors() {
  local program=$1 processor jobs=() job
  ulimit -c 0
  for processor in "${oldest_processors[@]}"; do
    (summarized 'PASSED|SKIPPED.*tests' qemu-x86_64 -cpu "$processor" "$program" |
      sed "s/^/$processor: /") &
    jobs+=($!)
  done
  for job in "${jobs[@]}"; do wait "$job"; done
}

optimised_and_debug() {
  need qemu-user
  local type
  for type in Release Debug; do
    tree "$1-$type" "$1" $type
    test_tree
    test_on_old_processors "$tree/tests/pelmo_tests"
  done
}

check_gcc() { optimised_and_debug g++; }
check_clang() { optimised_and_debug clang++; }

# Thread sanitizing and function instrumentation call out on the way back from a function, where
# the four-wide reads have their results in registers. Optimised code shows it: it clears the upper
# halves before the call.
check_sanitizers() {
  need libclang-rt-dev
  local compiler tests
  for compiler in g++ clang++; do
    tree "$compiler-sanitizers" $compiler Debug \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all"
    test_tree

    if $compiler -fsanitize=thread -x c++ - -o /dev/null <<<'int main() {}' 2>/dev/null; then
      tree "$compiler-thread" $compiler Release -DCMAKE_CXX_FLAGS=-fsanitize=thread
      test_tree
    else
      echo "--- $compiler-thread: skipped, $compiler cannot link a program with -fsanitize=thread"
    fi

    tree "$compiler-Release" $compiler Release
    tests=$tree
    tree "$compiler-instrumented" $compiler Release -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_FLAGS=-finstrument-functions
    PELMO_LIBRARY=$tree/libpelmo.so summarized 'tests passed|Skipped' run_tests "$tests"
  done
}

check_32bit() {
  need g++-multilib googletest qemu-user
  local variant
  for variant in g++-Release g++-Debug clang++-Release; do
    tree "$variant-32bit" "${variant%-*}" "${variant#*-}" -DCMAKE_CXX_FLAGS=-m32 \
      -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386
    test_tree
  done
}

# The packager's flags go to the library alone, so that the tests still run on old processors.
check_packager() {
  need qemu-user
  local flags="-march=native -flto -fstack-protector-strong -fcf-protection" compiler tests
  for compiler in g++ clang++; do
    tree "$compiler-Release" $compiler Release
    tests=$tree/tests/pelmo_tests
    local extra=-fzero-call-used-regs=used # which Clang knows from version 15 on
    $compiler -fsyntax-only $extra -x c++ /dev/null 2>/dev/null || extra=

    tree "$compiler-packager" $compiler Release -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$flags $extra"
    "$root/tests/check_binary.sh" "$tree/libpelmo.so" $(find "$tree/src" -name '*.o')
    PELMO_LIBRARY=$tree/libpelmo.so test_on_old_processors "$tests"
  done
}

check_lint() {
  need clang-format clang-tidy libbenchmark-dev libopencv-imgproc-dev libpng-dev
  echo "--- lint"
  sources | xargs -d '\n' clang-format --dry-run --Werror
  local commands=$root/build-check/lint
  cmake -S "$root" -B "$commands" -DCMAKE_CXX_COMPILER=clang++ -DPELMO_EXAMPLE=ON \
    -DPELMO_BENCHMARK=ON >/dev/null
  sources | grep '\.cpp$' | xargs -d '\n' -n 1 -P "$(nproc)" clang-tidy --quiet -p "$commands" 2>&1 |
    sed '/warnings\? generated/d'
}

# refuses STATUS MESSAGE COMMAND...: fails unless the command exits with STATUS, having printed
# only "contact_sheet: MESSAGE" (a pattern), followed by the usage where STATUS is 2.
refuses() {
  local status=$1 expected="contact_sheet: $2" output exited=0
  shift 2
  ((status != 2)) || expected+=$'\n''usage: contact_sheet \[-o OUT.png\] \[IN.png\]'
  output=$("$@" 2>&1) || exited=$?
  # shellcheck disable=SC2053 # the expected message is a pattern
  if ((exited != status)) || [[ $output != $expected ]]; then
    printf 'expected status %s and "%s" from: %s\ngot status %s and "%s"\n' \
      "$status" "$expected" "$*" "$exited" "$output"
    return 1
  fi
  echo "${output%%$'\n'*}"
}

# A grey PNG whose header claims 1000000 x 1000000 pixels, with no image data.
huge_png() {
  printf '\x89PNG\r\n\x1a\n'
  printf '\0\0\0\x0dIHDR\0\x0f\x42\x40\0\x0f\x42\x40\x08\0\0\0\0\x79\x06\x67\xa1' # and its CRC
  printf '\0\0\0\0IDAT\x35\xaf\x06\x1e'
  printf '\0\0\0\0IEND\xae\x42\x60\x82'
}

check_example() {
  need libpng-dev
  tree example g++ Release -DBUILD_TESTING=OFF -DPELMO_EXAMPLE=ON
  local program=$tree/examples/contact_sheet files name reason
  files=$(mktemp -d)
  "$program" -o "$files/pattern.png"
  PELMO_LIBRARY='' "$program" "$files/pattern.png" -o "$files/again.png" >/dev/null

  # A write cut short by the limit on file sizes leaves the earlier picture whole, and no other file.
  cp "$files/pattern.png" "$files/kept.png"
  refuses 1 "cannot write $files/kept.png: File too large" \
    bash -c 'trap "" XFSZ; ulimit -f 8; exec "$@"' - "$program" -o "$files/kept.png"
  cmp "$files/pattern.png" "$files/kept.png"
  [[ $(ls "$files") == $'again.png\nkept.png\npattern.png' ]] || { ls -l "$files" && return 1; }
  refuses 1 "cannot write $files/no/such/folder.png: No such file or directory" \
    "$program" -o "$files/no/such/folder.png"

  : >"$files/empty.png"
  head -c 1000 "$files/pattern.png" >"$files/cut.png"
  mkdir "$files/folder.png"
  huge_png >"$files/huge.png"
  while read -r name reason; do
    refuses 1 "cannot read $name: $reason" "$program" -o "$files/out.png" "$name"
  done <<LIST
$files/empty.png it is empty
$files/cut.png it is cut short
$files/folder.png it is a directory
$root/README.md it is not a PNG file
$files/huge.png 1000000 x 1000000 pixels is more than the 268435456 that this example loads
LIST
  PELMO_LIBRARY=$root/README.md refuses 1 "cannot load the library: $root/README.md: *" "$program"

  refuses 2 "unknown option '--bogus'" "$program" --bogus
  refuses 2 "-o needs the name of the file to write" "$program" "$files/pattern.png" -o
  refuses 2 "takes one input, got 'a.png' and 'b.png'" "$program" a.png -o "$files/out.png" b.png
  [[ ! -e $files/out.png ]]
  rm -r "$files"
}

# Writes the README's program to a file.
readme_program() { sed -n '/^```cpp$/,/^```$/{/^```/!p}' "$root/README.md" >"$1"; }

# Builds the README's program against an installed copy, with each compiler and in both ways.
check_install() {
  need pkg-config
  tree install g++ Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_LIBDIR=lib
  local outside compiler
  outside=$(mktemp -d)
  cmake --install "$tree" --prefix "$outside" >/dev/null
  # Programs record the major version, and the usual links lead from it to the file.
  readelf --dynamic "$outside/lib/libpelmo.so" | grep -F 'Library soname: [libpelmo.so.1]'
  [[ $(readlink "$outside/lib/libpelmo.so") == libpelmo.so.1 &&
    $(readlink "$outside/lib/libpelmo.so.1") == libpelmo.so.1.0.0 ]] ||
    { ls -l "$outside/lib" && return 1; }
  readme_program "$outside/first_pixel.cpp"

  for compiler in g++ clang++; do
    cmake -S "$root/tests/install" -B "$outside/$compiler" -DCMAKE_CXX_COMPILER=$compiler \
      -DCMAKE_PREFIX_PATH="$outside" -DSOURCE="$outside/first_pixel.cpp" >/dev/null
    cmake --build "$outside/$compiler" >/dev/null
    "$outside/$compiler/first_pixel" | grep -Fx 0.50

    $compiler -std=c++20 -Wall -Wextra -Werror "$outside/first_pixel.cpp" -o "$outside/first_pixel" \
      $(PKG_CONFIG_PATH=$outside/lib/pkgconfig pkg-config --cflags --libs pelmo)
    LD_LIBRARY_PATH=$outside/lib "$outside/first_pixel" | grep -Fx 0.50
  done
  rm -r "$outside"
}

# Builds the README's program in a project that holds pelmo as a subdirectory, where GoogleTest is
# missing; the project itself checks that pelmo leaves its build type alone and builds nothing else.
# Its install installs the program and nothing of pelmo's.
check_subproject() {
  echo "--- subproject"
  local outside
  outside=$(mktemp -d)
  readme_program "$outside/first_pixel.cpp"
  cmake -S "$root/tests/subproject" -B "$outside/build" --no-warn-unused-cli -DPELMO_SOURCE="$root" \
    -DSOURCE="$outside/first_pixel.cpp" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
  cmake --build "$outside/build" --parallel "$(nproc)" >/dev/null
  "$outside/build/first_pixel" | grep -Fx 0.50
  cmake --install "$outside/build" --prefix "$outside/installed" >/dev/null
  [[ $(cd "$outside/installed" && find . ! -type d) == ./bin/first_pixel ]] ||
    { find "$outside/installed" && return 1; }
  rm -r "$outside"
}

# One brief run shows that it works. Its figures mean nothing and are not judged.
check_bench() {
  need libbenchmark-dev libopencv-imgproc-dev
  tree bench g++ Release -DBUILD_TESTING=OFF -DPELMO_BENCHMARK=ON
  "$tree/bench/pelmo_bench" --benchmark_min_time=0.001 --benchmark_repetitions=1
}

run_checks() {
  (($#)) || set -- "${all_checks[@]}"
  local name
  for name in "$@"; do
    [[ " ${all_checks[*]} " == *" $name "* ]] && continue
    echo "dev: unknown check '$name'" >&2
    echo "usage: ./dev check [NAME...], where a NAME is one of: ${all_checks[*]}" >&2
    exit 2
  done
  need "${toolchain[@]}" clang libgtest-dev
  for name in "$@"; do "check_$name"; done
  echo "all checks passed in $SECONDS s: $*"
}
