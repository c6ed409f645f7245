# Installing the two programs with what the window needs beside them, and the
# Debian package made from that installation.

install(TARGETS velloran velloran-convert RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Built only where the CHM compiler is present (see app/CMakeLists.txt).
install(FILES "${CMAKE_BINARY_DIR}/app/velloran.chm" DESTINATION "${VELLORAN_DATA_DIR}" OPTIONAL)
install(FILES "${CMAKE_SOURCE_DIR}/app/desktop/velloran.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/app/resources/velloran.png"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps")
# The font aliases, for an administrator who wants them system-wide (a link
# in /etc/fonts/conf.d). The package does not switch them on for every
# program: the office that velloran starts reads them anyway.
install(FILES "${VELLORAN_FONT_ALIASES}" DESTINATION "${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velloran)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a presentation into a picture presentation")
set(CPACK_PACKAGE_CONTACT "Velloran maintainers <maintainers@velloran.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The version information is a section of its own, which stripping keeps.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
# The office's Impress and its UNO runtime, the Song-style CJK typeface, the
# families with the metrics of Calibri, Cambria, Arial, Times New Roman and
# Courier New (without them the office draws those decks' text wider, and
# their lines break elsewhere), Qt 6 (its window and offscreen platforms come
# with libqt6gui6) and its Chinese translation, libjpeg-turbo, GIO and
# fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libreoffice-impress, fonts-arphic-gbsn00lp | fonts-noto-cjk, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2 | fonts-liberation, libqt6core6, libqt6gui6, libqt6widgets6, qt6-translations-l10n, libjpeg62-turbo, libglib2.0-0, libfontconfig1")
# The help viewer: without it the help command reports that it cannot open.
# A Kai face for 楷体: without it that text is drawn in another Chinese face
# of the same widths, so only its look differs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xchm, fonts-arphic-gkai00mp | fonts-arphic-ukai")
include(CPack)
