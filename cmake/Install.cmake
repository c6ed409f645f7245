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

# The software centres' entry, listing the content types the menu entry opens.
set(VELLORAN_APP_ID example.velloran.Velloran)
file(STRINGS "${CMAKE_SOURCE_DIR}/app/desktop/velloran.desktop" _mime_line REGEX "^MimeType=")
string(REGEX REPLACE "^MimeType=" "" _media_types "${_mime_line}")
string(REGEX REPLACE ";$" "" _media_types "${_media_types}")
set(VELLORAN_MEDIA_TYPES_XML)
foreach(_type IN LISTS _media_types)
  string(APPEND VELLORAN_MEDIA_TYPES_XML "    <mediatype>${_type}</mediatype>\n")
endforeach()
string(REGEX REPLACE "\n$" "" VELLORAN_MEDIA_TYPES_XML "${VELLORAN_MEDIA_TYPES_XML}")
configure_file("${CMAKE_SOURCE_DIR}/app/desktop/velloran.metainfo.xml.in"
  "${CMAKE_BINARY_DIR}/metainfo/${VELLORAN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/metainfo/${VELLORAN_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# What Debian asks of every package's documentation: the copyright in its
# machine-readable form and the changelog, compressed as Debian keeps it.
set(_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/velloran")
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/doc/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/doc"
  COMMAND gzip -9 -n -c "${CMAKE_SOURCE_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/doc/changelog.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog"
  COMMENT "Compressing the changelog")
add_custom_target(velloran_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/doc/changelog.gz")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/doc/changelog.gz"
  DESTINATION "${_doc_dir}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lintian-overrides"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME velloran)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velloran)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns a presentation into a picture presentation")
# Debian's extended description, below the summary; CPack indents it and
# marks the empty line between paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velloran makes a new deck from a presentation in which every slide carries
nothing but a stamped picture of the matching source slide, 800 pixels wide
(800 x 600 for a 4:3 deck). It opens PowerPoint decks and OpenDocument
presentations and writes PowerPoint 97-2003, PowerPoint 2007+, OpenDocument
or a PDF of the pictures.

It has a window for one deck at a time and the command velloran-convert,
which converts many decks, several at once. LibreOffice Impress does the
drawing; the program starts its own office, on a private profile.")
set(CPACK_PACKAGE_CONTACT "Velloran maintainers <maintainers@velloran.example>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velloran.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The version information is a section of its own, which stripping keeps.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link, by dpkg-shlibdeps when cpack runs, with
# the names each release gives them (cmake/PackageDepends.cmake.in).
set(VELLORAN_PACKAGED_PROGRAMS "$<TARGET_FILE:velloran> $<TARGET_FILE:velloran-convert>")
configure_file("${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake.in" "${CMAKE_BINARY_DIR}/PackageDepends.cmake.in" @ONLY)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/PackageDepends.cmake" INPUT "${CMAKE_BINARY_DIR}/PackageDepends.cmake.in")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/PackageDepends.cmake")
# What no library shows: the office's Impress (the UNO runtime alone cannot
# draw a slide), the CJK faces of the Song and Hei kinds (Noto Serif and Sans
# CJK SC; the stamp and 宋体 take AR PL SungtiL GB first where it is
# installed), the families with the metrics of
# Calibri, Cambria, Arial, Times New Roman and Courier New (without them the
# office draws those decks' text wider, and their lines break elsewhere), and
# Qt's Chinese translation.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libreoffice-impress, fonts-noto-cjk, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2 | fonts-liberation, qt6-translations-l10n")
# The help viewer: without it the help command reports that it cannot open.
# A Kai face for 楷体: without it that text is drawn in another Chinese face
# of the same widths, so only its look differs; likewise the Song face the
# program prefers. Qt's Wayland platform: without
# it a Wayland desktop shows the window through XWayland. Qt's SVG icons:
# without them the message boxes show Qt's own icons where the desktop's
# theme has only scalable ones.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xchm, fonts-arphic-gbsn00lp, fonts-arphic-gkai00mp | fonts-arphic-ukai, qt6-wayland, qt6-svg-plugins | libqt6svg6")
include(CPack)
