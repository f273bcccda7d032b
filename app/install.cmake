# What `cmake --install` puts beside the program: its desktop entry and its
# icon, in their freedesktop places. The entry names no MIME types: the
# program takes no file arguments and must never be taken for the player it
# drives.
include(GNUInstallDirs)
set(trackmill_resources ${CMAKE_CURRENT_LIST_DIR}/resources)
install(FILES ${trackmill_resources}/trackmill.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128)
  install(FILES ${trackmill_resources}/trackmill-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME trackmill.png)
endforeach()
