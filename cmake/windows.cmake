# The Windows build (mingw-w64, see mingw-w64-x86_64.cmake): a self-contained program whose only DLLs are
# the system's, built for Windows 10 and later.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
# The C runtime's thread-safe localtime_r and gmtime_r, as on Linux.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
# The C and C++ runtimes, the thread library and every third-party library are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# Debian's googletest package holds GoogleTest's sources: the tests build them with the mingw-w64 compiler.
set(OVL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, built with the mingw-w64 compiler")
# zlib as a static library too, not zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
# The shipped program carries no symbols or debug information (a tenth of the size); the test programs keep
# theirs for the backtraces.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:NAME>,ovlupdate>:-s>)
# ovlupdate.exe is a windowed program (its dialogs open without a console window); --console connects it to
# the console it was started from, or to a new one.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:NAME>,ovlupdate>:-mwindows>)
