#!/usr/bin/env bash
# What the library file promises: check_binary.sh LIBRARY OBJECT...
set -euo pipefail
library=$1
shift
status=0

expect() { # what, expected, actual
  if [[ $3 != "$2" ]]; then
    printf '%s\n  expected: %s\n  found:    %s\n' "$1" "${2:-nothing}" "$3"
    status=1
  fi
}

names() { nm --format=just-symbols --without-symbol-versions "$@" | LC_ALL=C sort; }

expect "exported symbols" \
  "$(printf '%s\n' __FunctionTable{Transposed,}_{AVX10,SSE3,SSE41})" \
  "$(names --dynamic --defined-only "$library")"

expect "imports beyond what a compiler may emit" "" \
  "$(names --dynamic --undefined-only "$library" | grep -vxE 'memset|memcpy|__stack_chk_fail')"

expect "libraries beyond the C library" "" \
  "$(readelf --dynamic "$library" | grep NEEDED | grep -v 'libc\.so')"

expect "code that runs at load or unload" "" \
  "$(readelf --dynamic "$library" | grep -E 'INIT|FINI')"

expect "tables outside the data that is read-only once loaded" "" \
  "$(objdump --syms "$library" | grep __FunctionTable | grep -v '\.data\.rel\.ro')"

expect "functions that the linker could share between builds" "" \
  "$(nm --defined-only "$@" | grep -E ' [TWi] ' | grep -v get_pc_thunk)"

expect "MMX instructions" "" "$(objdump --disassemble "$library" | grep -E '%mm[0-7]')"

exit $status
