# Installing, and the Debian package (cpack -G DEB). The man pages and the
# sample ircrc name installed paths; they are filled from the install prefix
# here, so that what they say is true wherever the prefix points.
set(YARNWICK_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/yarnwick)
set(YARNWICK_HELP_DIR ${YARNWICK_DATA_DIR}/help)

configure_file(ircrc.sample ${CMAKE_BINARY_DIR}/ircrc.sample @ONLY)
configure_file(man/yarnwick.1 ${CMAKE_BINARY_DIR}/man/yarnwick.1 @ONLY)
configure_file(man/yarnwick-node.1 ${CMAKE_BINARY_DIR}/man/yarnwick-node.1 @ONLY)

# Who answers for the package: the changelog's entries are signed so too.
set(YARNWICK_MAINTAINER "Yarnwick developers <developers@yarnwick.org>")

# The documents go as Debian wants them: the man pages and the changelog
# compressed with gzip -9n (no name, no time stamp: a rebuild is the same
# byte for byte), and the licence of LICENSE as the copyright file, in the
# machine-readable form.
find_program(YARNWICK_GZIP gzip REQUIRED)
set(YARNWICK_DOCUMENTS ${CMAKE_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${YARNWICK_DOCUMENTS})
function(yarnwick_gzip source output)
  execute_process(COMMAND ${YARNWICK_GZIP} -9nc ${source} OUTPUT_FILE ${output}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
yarnwick_gzip(${CMAKE_BINARY_DIR}/man/yarnwick.1 ${YARNWICK_DOCUMENTS}/yarnwick.1.gz)
yarnwick_gzip(${CMAKE_BINARY_DIR}/man/yarnwick-node.1 ${YARNWICK_DOCUMENTS}/yarnwick-node.1.gz)

set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog} ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^yarnwick \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins \"${changelog_top}\": "
    "its first entry must be the version ${PROJECT_VERSION} of the project")
endif()
yarnwick_gzip(${changelog} ${YARNWICK_DOCUMENTS}/changelog.gz)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(copyright_holders ${CMAKE_MATCH_1})
# Each line of the text indented by one blank, an empty one written " .".
string(REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(WRITE ${YARNWICK_DOCUMENTS}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: yarnwick
Upstream-Contact: ${YARNWICK_MAINTAINER}

Files: *
Copyright: ${copyright_holders}
License: Expat
${license_text}
")

install(DIRECTORY help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/yarnwick/help)
install(FILES ${CMAKE_BINARY_DIR}/ircrc.sample DESTINATION ${CMAKE_INSTALL_DATADIR}/yarnwick)
install(FILES ${YARNWICK_DOCUMENTS}/yarnwick.1.gz ${YARNWICK_DOCUMENTS}/yarnwick-node.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${YARNWICK_DOCUMENTS}/copyright ${YARNWICK_DOCUMENTS}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_PACKAGE_CONTACT ${YARNWICK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "full-screen IRC client for a serial line, with its own dial-up node")
# Debian shows the description in 80 columns: no line of it is longer.
set(CPACK_PACKAGE_DESCRIPTION
  "An IRC client of the early 1990s kind on an 80x25 screen that reaches IRC
over a serial line (modem, dial-up terminal server, telnet), with an emulated
dial-up node that connects it to today's IRC servers. The package holds the
client, the node, their man pages, the help topics and a sample ircrc.")
# The package installs where the build was configured to install, so the
# paths filled in above hold in the package too.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ngircd, picocom")
include(CPack)
