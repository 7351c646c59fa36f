# What `cmake --install` lays out under the prefix: the program, its desktop
# entry, its icon in the hicolor theme, the MIME package of the files it
# opens and the licence notices. The files come from resources/, where the
# program carries the same ones for a run from the build folder.
include(GNUInstallDirs)

install(TARGETS quillex RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/zorvic-quillex.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/zorvic-quillex.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(FILES "${PROJECT_SOURCE_DIR}/resources/NOTICE"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quillex")

# The entry's Exec line names the installed program, so the entry is made at
# install time: `cmake --install --prefix` may name another prefix than the
# one configured.
install(CODE "
  set(QUILLEX_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/desktop/zorvic-quillex.desktop.in\")
  set(QUILLEX_ENTRY_MADE \"${PROJECT_BINARY_DIR}/zorvic-quillex.desktop\")
  set(QUILLEX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QUILLEX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake\")
")
