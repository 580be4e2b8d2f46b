# Installation of what goes with the two programs, and the Debian package that holds them all:
#   cmake --install BUILD [--prefix DIR]      or      cd BUILD && cpack -G DEB
# The programs themselves (ovlupdate, ovlupdate-server) have their install(TARGETS) rules where they are built;
# so has ovlupdate's dialogs module (lib/ovlupdate/ovlupdate-dialogs.so, found from the program's folder).

set(OVL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ovlupdate)

# The listing script for update trees on PHP hosting.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/server/listfiles.php DESTINATION ${CMAKE_INSTALL_DATADIR}/ovlupdate)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/docs/server.md DESTINATION ${OVL_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovlupdate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "OVLUpdate")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Update manager of the Ondaleo radio player, and its update server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OVLUpdate maintainers <ovlupdate@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Under the summary line (CPACK_PACKAGE_DESCRIPTION_SUMMARY).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ovlupdate checks the update servers of an Ondaleo installation, offers the newer software and radio list,
downloads the files that differ and rebuilds the radio selector page, with Qt dialogs or in a terminal.
ovlupdate-server publishes the listings of an update tree for any static web server, or serves the tree
itself. /usr/share/ovlupdate/listfiles.php gives the same listings on PHP hosting.")
# The library packages the two programs link against, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
