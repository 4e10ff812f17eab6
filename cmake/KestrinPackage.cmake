# The Debian package, built by CPack from the install rules (scripts/package): /usr as the
# prefix, the programs stripped, and the dependencies worked out by dpkg-shlibdeps from the
# libraries that the programs link, so that apt-get brings in the runtime packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer is also the one who signs each entry of packaging/changelog; the package test
# checks that the two agree, and that the changelog's latest version is the project's.
set(CPACK_PACKAGE_CONTACT "Kestrin ASF Player developers <developers@kestrin-asf-player.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds, plays and converts the audio streams inside game files")
# One line of the long description per line here, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kestrin ASF Player scans any file, such as a game's archive or movie, for\n"
    "the audio streams that games keep inside their containers (each from a\n"
    "SCHl block to its SCEl end block) and lists them. It plays a stream, or\n"
    "converts one, a selection or all of them into WAV files with its own\n"
    "converter, sx.exe, which decodes PCM, ADPCM in its many forms (those of\n"
    "the consoles among them), the MicroTalk speech codec, and MPEG Layer II\n"
    "and Layer III.\n"
    "\n"
    "kestrin-scan does the same for scripts: it lists the streams with what\n"
    "their headers say, extracts their bytes, or converts them into a folder\n"
    "with several converters at once.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
