# What an installation holds: the programs, the launcher, the desktop entry, AppStream data,
# the icon in the hicolor theme and the user manual; and the Debian package made from it.
include(GNUInstallDirs)

# The manual goes where the help tile looks, relative to the program: <prefix>/share/terral.
# The build tree has the same shape: <build>/src/terral finds <build>/share/terral.
set(TERRAL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/terral)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools/terral-icon ${PROJECT_BINARY_DIR}/tools/terral-icon)
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/terral-manual ${PROJECT_BINARY_DIR}/tools/terral-manual)

# PNG icons drawn from the SVG at build time, so only the SVG is kept in the repository.
set(TERRAL_ICON_SIZES 48 64 128 256)
set(icon_outputs)
foreach(size IN LISTS TERRAL_ICON_SIZES)
  list(APPEND icon_outputs ${PROJECT_BINARY_DIR}/icons/${size}x${size}/terral.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:terral-icon> ${PROJECT_SOURCE_DIR}/resources/terral.svg ${PROJECT_BINARY_DIR}/icons
          ${TERRAL_ICON_SIZES}
  DEPENDS terral-icon ${PROJECT_SOURCE_DIR}/resources/terral.svg
  COMMENT "Drawing the PNG icons"
  VERBATIM)
add_custom_target(terral_icons ALL DEPENDS ${icon_outputs})

# The user manual, laid out from its Markdown text and the committed screenshots.
set(TERRAL_MANUAL_NAME "TERRAL - Manual do Sistema.pdf")
set(TERRAL_MANUAL_PDF "${PROJECT_BINARY_DIR}/${TERRAL_DATA_DIR}/${TERRAL_MANUAL_NAME}")
file(GLOB manual_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/screenshots/*.png)
add_custom_command(
  OUTPUT ${TERRAL_MANUAL_PDF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/${TERRAL_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:terral-manual> ${PROJECT_SOURCE_DIR}/docs/manual/manual.md
          ${PROJECT_SOURCE_DIR}/resources/terral.svg ${TERRAL_MANUAL_PDF}
  DEPENDS terral-manual ${PROJECT_SOURCE_DIR}/docs/manual/manual.md ${manual_pictures}
          ${PROJECT_SOURCE_DIR}/resources/terral.svg
  COMMENT "Laying out the user manual"
  VERBATIM)
add_custom_target(terral_manual ALL DEPENDS ${TERRAL_MANUAL_PDF})

configure_file(${CMAKE_CURRENT_LIST_DIR}/br.agr.terral.Terral.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/br.agr.terral.Terral.metainfo.xml @ONLY)

install(TARGETS terral terral-db terral-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/terral-iniciar DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/br.agr.terral.Terral.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/br.agr.terral.Terral.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/terral.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS TERRAL_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/icons/${size}x${size}/terral.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TERRAL_MANUAL_PDF} DESTINATION ${TERRAL_DATA_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/terral)

# Debian package: cpack -G DEB. Library dependencies are read from the programs (shlibdeps);
# Qt's Portuguese texts come from Debian's translations package, and documents open through xdg-open.
set(CPACK_PACKAGE_NAME terral)
set(CPACK_PACKAGE_VENDOR "TERRAL")
set(CPACK_PACKAGE_CONTACT "TERRAL <contato@terral.agr.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planejamento e acompanhamento de safras agrícolas")
set(CPACK_PACKAGE_DESCRIPTION
    "TERRAL helps farmers and agronomists plan and follow their crop seasons: plots, plantings,\n\
planned seeds, fertilisers, pesticides and diesel with their costs and suppliers, and the\n\
harvest results, with season reports, a search over every list and spreadsheet exports.\n\
Its interface is in Brazilian Portuguese; the data is one SQLite file in the working folder.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.terral.agr.br")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
