# The Debian package: make package (cpack) gives veqapp_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veqapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VEQ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEQ_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A board (veqapp-board(7)) is reached through one of these.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-server, inetutils-telnetd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The maintainer scripts: a removal takes the board down, leaving sshd working and the board's
# account locked (veqapp-board(7)).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst;${CMAKE_CURRENT_LIST_DIR}/debian/prerm;${CMAKE_CURRENT_LIST_DIR}/debian/postrm")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "application form of the VeQ art group, in full-screen text mode")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The VeQ Application Generator is a full-screen text-mode program with which
someone applies to join the VeQ art group: an animated title, a main menu, an
About page, a position menu, three pages of questions in typed fields, and the
report VEQ.APP written to the current directory.
.
It was a DOS program; it runs here, faithfully, on a small virtual PC, in any
modern terminal (veqapp) or in a window that looks like a VGA monitor
(veqapp-window), with the VGA's own font, its colours and fades, the mouse and
the PC speaker's tones.")
set(CPACK_STRIP_FILES ON)
include(CPack)
