# Installing the two programs with what the window needs beside them, and the
# Debian package made from that installation.

install(TARGETS velloran velloran-convert RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Built only where the CHM compiler is present (see app/CMakeLists.txt).
install(FILES "${CMAKE_BINARY_DIR}/app/velloran.chm" DESTINATION "${VELLORAN_DATA_DIR}" OPTIONAL)
install(FILES "${CMAKE_SOURCE_DIR}/app/desktop/velloran.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The font aliases, for an administrator who wants them system-wide (a link
# in /etc/fonts/conf.d). The package does not switch them on for every
# program: the office that velloran starts reads them anyway.
install(FILES "${VELLORAN_FONT_ALIASES}" DESTINATION "${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail")
# The icon in the sizes desktops use and as a scalable one (drawn by
# scripts/make_icon.py).
install(DIRECTORY "${CMAKE_SOURCE_DIR}/app/resources/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")

# The manual pages, compressed as Debian keeps them; -n leaves the time out,
# so that a build makes the same file twice.
set(_man_pages "${CMAKE_SOURCE_DIR}/app/velloran.1" "${CMAKE_SOURCE_DIR}/cli/velloran-convert.1")
set(_man_dir "${CMAKE_BINARY_DIR}/man")
set(_man_outputs)
file(MAKE_DIRECTORY "${_man_dir}")
foreach(_page IN LISTS _man_pages)
  get_filename_component(_name "${_page}" NAME)
  add_custom_command(
    OUTPUT "${_man_dir}/${_name}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${_page}" "${_man_dir}/${_name}"
    COMMAND gzip -9 -n -f "${_man_dir}/${_name}"
    DEPENDS "${_page}"
    COMMENT "Compressing the manual page ${_name}"
    VERBATIM)
  list(APPEND _man_outputs "${_man_dir}/${_name}.gz")
endforeach()
add_custom_target(velloran_man ALL DEPENDS ${_man_outputs})
install(FILES ${_man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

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
