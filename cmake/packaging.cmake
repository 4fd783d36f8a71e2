# Installing, and the Debian package (cpack -G DEB). The man pages and the
# sample ircrc name installed paths; they are filled from the install prefix
# here, so that what they say is true wherever the prefix points.
set(YARNWICK_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/yarnwick)
set(YARNWICK_HELP_DIR ${YARNWICK_DATA_DIR}/help)

configure_file(ircrc.sample ${CMAKE_BINARY_DIR}/ircrc.sample @ONLY)
configure_file(man/yarnwick.1 ${CMAKE_BINARY_DIR}/man/yarnwick.1 @ONLY)
configure_file(man/yarnwick-node.1 ${CMAKE_BINARY_DIR}/man/yarnwick-node.1 @ONLY)

install(DIRECTORY help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/yarnwick/help)
install(FILES ${CMAKE_BINARY_DIR}/ircrc.sample DESTINATION ${CMAKE_INSTALL_DATADIR}/yarnwick)
install(FILES ${CMAKE_BINARY_DIR}/man/yarnwick.1 ${CMAKE_BINARY_DIR}/man/yarnwick-node.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The node's systemd units start the installed node, wherever it went.
file(GLOB YARNWICK_SYSTEMD_UNITS CONFIGURE_DEPENDS
  contrib/systemd/*.service contrib/systemd/*.socket)
foreach(unit IN LISTS YARNWICK_SYSTEMD_UNITS)
  get_filename_component(name ${unit} NAME)
  file(READ ${unit} text)
  string(REPLACE "/usr/local/bin/" "${CMAKE_INSTALL_FULL_BINDIR}/" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/systemd/${name} "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/systemd/${name} DESTINATION lib/systemd/system)
endforeach()

set(CPACK_PACKAGE_NAME yarnwick)
set(CPACK_PACKAGE_VENDOR "Yarnwick")
set(CPACK_PACKAGE_CONTACT "Yarnwick developers <yarnwick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "full-screen IRC client for a serial line, with its own dial-up node")
set(CPACK_PACKAGE_DESCRIPTION
  "An IRC client of the early 1990s kind on an 80x25 screen that reaches IRC over a serial line
(modem, dial-up terminal server, telnet), with an emulated dial-up node that connects it to
today's IRC servers. The package holds the client, the node, their man pages, the help topics
and a sample ircrc.")
# The package installs where the build was configured to install, so the
# paths filled in above hold in the package too.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ngircd, picocom")
include(CPack)
