# What `cmake --install` puts beside the program: its desktop entry (it
# opens MP3 files and playlists, never folders), its AppStream metainfo and
# its icon in the hicolor sizes, in their freedesktop places.
include(GNUInstallDirs)
set(trackmill_resources ${CMAKE_CURRENT_LIST_DIR}/resources)
install(FILES ${trackmill_resources}/trackmill.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${trackmill_resources}/trackmill.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME example.qwsoft.Trackmill.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${trackmill_resources}/trackmill-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME trackmill.png)
endforeach()
