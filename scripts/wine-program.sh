#!/bin/sh
# How ctest and CMake run a program of the Windows build: under Wine, its exit status told when it is not 0.
# ctest says only "Failed", and a program that ends abruptly loses the output it had not yet written out,
# so that without this line such a failure would come with no word at all. Wine keeps the low 8 bits of the
# Windows exit code (an exception code 0xC0000005 arrives as 5); above 128 the shell's own signal numbers.
wine "$@"
status=$?
[ "$status" -eq 0 ] || echo "wine : $1 s'est terminé avec le code $status" >&2
exit "$status"
