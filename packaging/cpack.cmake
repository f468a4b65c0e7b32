# The Debian package, from the same install rules: cpack -G DEB in the build
# folder (configured with -DCMAKE_INSTALL_PREFIX=/usr, so that the options
# file lands in /etc). The libraries it needs come from dpkg-shlibdeps.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME tobrin)
set(CPACK_PACKAGE_VENDOR "Tobrin")
set(CPACK_PACKAGE_CONTACT "Tobrin developers <tobrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TNEF (winmail.dat) reader: window, command line and mail filter")
set(CPACK_PACKAGE_DESCRIPTION "Tobrin lists and saves the attachments Outlook packs into winmail.dat, in a window or with tobrin-cli, and tobrin-milter converts them inside Postfix or Sendmail as mail arrives.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postfix | sendmail")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/tobrin-milter\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_BINARY_DIR}/packaging/conffiles)
include(CPack)
