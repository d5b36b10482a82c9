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

# The user manual, laid out from its Markdown text with screenshots taken from the program as
# built (terral-screens, on the demonstration farm), so the pictures never show an older window.
set(TERRAL_MANUAL_NAME "TERRAL - Manual do Sistema.pdf")
set(TERRAL_MANUAL_PDF "${PROJECT_BINARY_DIR}/${TERRAL_DATA_DIR}/${TERRAL_MANUAL_NAME}")
set(manual_folder ${PROJECT_BINARY_DIR}/manual)
set(manual_shots menu propriedade configuracoes talhoes historico lavoura sementes fertilizantes
                 defensivos oleo resultado pesquisa relatorios economia importacao)
list(TRANSFORM manual_shots PREPEND ${manual_folder}/screenshots/)
list(TRANSFORM manual_shots APPEND .png)
add_custom_command(
  OUTPUT ${manual_shots}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:terral-screens> $<TARGET_FILE:terral-db> ${manual_folder}/screenshots
  DEPENDS terral-screens terral-db
  COMMENT "Taking the manual's screenshots"
  VERBATIM)
add_custom_command(
  OUTPUT ${TERRAL_MANUAL_PDF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/${TERRAL_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/manual/manual.md ${manual_folder}/manual.md
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:terral-manual> ${manual_folder}/manual.md
          ${PROJECT_SOURCE_DIR}/resources/terral.svg ${TERRAL_MANUAL_PDF}
  DEPENDS terral-manual ${PROJECT_SOURCE_DIR}/docs/manual/manual.md ${manual_shots}
          ${PROJECT_SOURCE_DIR}/resources/terral.svg
  COMMENT "Laying out the user manual"
  VERBATIM)
add_custom_target(terral_manual ALL DEPENDS ${TERRAL_MANUAL_PDF})

# Manual pages in Portuguese, each from its program's own --help, and the Debian changelog;
# compressed as Debian keeps them.
set(man_pages)
function(terral_man_page name summary)
  cmake_parse_arguments(M "" "PROGRAM;DESCRIPTION" "SUBCOMMANDS" ${ARGN})
  set(page ${PROJECT_BINARY_DIR}/man/man1/${name}.1)
  set(program_arguments)
  set(depends ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake)
  if(M_PROGRAM)
    set(program_arguments -DPROGRAM=$<TARGET_FILE:${M_PROGRAM}>)
    list(APPEND depends ${M_PROGRAM})
  endif()
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/man1
    COMMAND ${CMAKE_COMMAND} ${program_arguments} -DNAME=${name} -DSUMMARY=${summary}
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page} "-DSUBCOMMANDS=${M_SUBCOMMANDS}"
            "-DDESCRIPTION=${M_DESCRIPTION}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake
    COMMAND gzip -9nf ${page}
    DEPENDS ${depends}
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  set(man_pages ${man_pages} ${page}.gz PARENT_SCOPE)
endfunction()
terral_man_page(terral "planejamento e acompanhamento de safras agrícolas" PROGRAM terral)
terral_man_page(terral-db "cria, verifica, copia e converte o banco de dados do TERRAL" PROGRAM terral-db)
terral_man_page(terral-cli "relatórios, pesquisas e economia da safra do TERRAL pela linha de comando"
                PROGRAM terral-cli SUBCOMMANDS pesquisa relatorio economia)
terral_man_page(terral-iniciar "inicia o TERRAL na pasta de trabalho do usuário"
                DESCRIPTION "O terral-iniciar é o que o menu da área de trabalho executa. Ele entra na pasta de \
trabalho, ~/TERRAL (ou a pasta dada pela variável TERRAL_HOME), criando-a se preciso. No primeiro início \
grava ali a fazenda de demonstração (terral-db demo), para que haja o que ver. Então inicia o terral \
nessa pasta, passando-lhe os argumentos que recebeu. Os programas ao lado do terral-iniciar têm \
preferência sobre os do PATH.")
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(terral_man_pages ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/terral)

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
# Debian wants the long description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "TERRAL helps farmers and agronomists plan and follow their crop seasons:\n\
plots, plantings, planned seeds, fertilisers, pesticides and diesel with their\n\
costs and suppliers, and the harvest results, with season reports, season\n\
economics, a search over every list and spreadsheet exports. Its interface is\n\
in Brazilian Portuguese; the data is one SQLite file in the working folder.")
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
