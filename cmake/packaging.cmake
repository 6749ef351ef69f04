# Installing the Linux build: the program on the PATH, the XScreenSaver hack and its options
# file where the daemon looks, a desktop entry for the other screen-saver daemons, a settings
# launcher, the idle watch's autostart entry and systemd user unit, and the icon. CPack turns the same rules into a Debian package.
if(NOT TARGET tetsumado)
  return()
endif()
# XScreenSaver looks for hacks and option files only under /usr, so a plain install goes there
# unless a prefix was asked for.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

# Where Debian's XScreenSaver looks, below the prefix.
set(TETSUMADO_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
set(TETSUMADO_HACK_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

install(TARGETS tetsumado RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The hack is the program itself, reached through a relative link so any prefix works.
set(hack_link ${CMAKE_BINARY_DIR}/packaging/tetsumado)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(RELATIVE_PATH to_program /${TETSUMADO_HACK_DIR} /${CMAKE_INSTALL_BINDIR}/tetsumado)
file(CREATE_LINK ${to_program} ${hack_link} SYMBOLIC)
install(FILES ${hack_link} DESTINATION ${TETSUMADO_HACK_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado.xml DESTINATION ${TETSUMADO_HACK_CONFIG_DIR})

# The desktop entry names the hack by its full path, known only once the prefix is: at install
# time (a package installs under its own prefix).
set(entry_source ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado-screensaver.desktop)
set(entry_made ${CMAKE_BINARY_DIR}/packaging/screensavers/tetsumado.desktop)
install(CODE "
  file(READ \"${entry_source}\" entry)
  string(REPLACE \"@HACK_PATH@\" \"\${CMAKE_INSTALL_PREFIX}/${TETSUMADO_HACK_DIR}/tetsumado\" entry \"\${entry}\")
  file(WRITE \"${entry_made}\" \"\${entry}\")
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/screensavers/tetsumado.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado-settings.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The idle watch, started at login by every desktop that follows XDG autostart (it ends at once
# while the idle start is off), or as a systemd user unit where the session is started that way.
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado-idle.desktop
  DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)
set(unit_source ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado-idle.service.in)
set(unit_made ${CMAKE_BINARY_DIR}/packaging/tetsumado-idle.service)
install(CODE "
  file(READ \"${unit_source}\" unit)
  string(REPLACE \"@PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tetsumado\" unit \"\${unit}\")
  file(WRITE \"${unit_made}\" \"\${unit}\")
")
# systemd reads user units from lib/systemd/user below the prefix, never from a multiarch folder.
install(FILES ${unit_made} DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tetsumado.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tetsumado)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tetsumado")
set(CPACK_PACKAGE_CONTACT "Tetsumado developers <tetsumado@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kiriwa Line Tetsumado: a train's passenger displays as a screen saver")
set(CPACK_PACKAGE_DESCRIPTION
  "Every monitor becomes the passenger information screen of one car of a commuter train running\n round the Kiriwa Line. Runs as an XScreenSaver hack, under other screen-saver daemons, or on its own.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tetsumado)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page channel relies on script worlds, which came with WebKitGTK 2.40.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0 (>= 2.40)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
