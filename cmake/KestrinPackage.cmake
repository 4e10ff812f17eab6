# The Debian package, built by CPack from the install rules (scripts/package): /usr as the
# prefix, the programs stripped, and the dependencies worked out by dpkg-shlibdeps from the
# libraries that the programs link, so that apt-get brings in the runtime packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrin <kestrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds, plays and converts the audio streams inside game files")
# One line of the long description per line here, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kestrin ASF Player scans any file for the audio streams that games keep\n"
    "inside their containers (each from a SCHl block to its SCEl end block),\n"
    "lists them, and plays one or converts one into a WAV file with its own\n"
    "converter, sx.exe. kestrin-scan lists the streams on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
