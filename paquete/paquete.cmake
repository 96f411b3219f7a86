# Desktop integration, documentation and the Debian package (scripts/paquete.sh).

# The applications menu entry and its icon, at the freedesktop places under the prefix.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/validador-zema.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/norvatek_cloud.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME validador-zema.png)

set(ZEMA_MANTENEDOR "Validador ZEMA <validador-zema@users.noreply.github.com>" CACHE STRING
    "Responsable del paquete de Debian (nombre <correo>)")

# Manual page and Debian changelog, compressed as Debian policy asks (gzip -9n: no name, no date).
set(ZEMA_DIR_PAQUETE ${CMAKE_BINARY_DIR}/paquete)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${ZEMA_DIR_PAQUETE}/changelog @ONLY)
add_custom_command(
  OUTPUT ${ZEMA_DIR_PAQUETE}/validador_zema.1.gz ${ZEMA_DIR_PAQUETE}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/validador_zema.1 > ${ZEMA_DIR_PAQUETE}/validador_zema.1.gz
  COMMAND gzip -9n -c ${ZEMA_DIR_PAQUETE}/changelog > ${ZEMA_DIR_PAQUETE}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/validador_zema.1 ${ZEMA_DIR_PAQUETE}/changelog
  VERBATIM)
add_custom_target(zema_documentos DEPENDS ${ZEMA_DIR_PAQUETE}/validador_zema.1.gz ${ZEMA_DIR_PAQUETE}/changelog.gz)
# Built with the program, so `cmake --install` works after building only the program.
add_dependencies(validador_zema zema_documentos)
install(FILES ${ZEMA_DIR_PAQUETE}/validador_zema.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZEMA_DIR_PAQUETE}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/validador-zema)

# validador-zema_<versión>_amd64.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME validador-zema)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEMA_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "validador de reportes regulatorios ICC e ISC_Saldos")
# CPack indents each line and writes an empty one as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Validador ZEMA revisa los reportes regulatorios mensuales de una
microfinanciera antes de enviarlos al supervisor: el reporte de cartera ICC
y el reporte contable ISC_Saldos. Comprueba estructura, catálogos, montos,
fechas, clasificación y provisión, cruces entre archivos y continuidad con
el mes anterior, y escribe un libro xlsx con los hallazgos.

Se usa desde el menú de aplicaciones (ventana) o por línea de comandos.")
# The libraries the program links come from dpkg-shlibdeps; the window also needs
# Qt's platform plugins, which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-open-sans, qt6-translations-l10n")
include(CPack)
