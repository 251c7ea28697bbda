# Install rules of the Linux build, all in the component "lumenvale": the two programs, the desktop
# entry, the AppStream metadata, the icons in the hicolor theme and the package's documents.
include(GNUInstallDirs)
set(lv_linux "${CMAKE_CURRENT_LIST_DIR}")
set(lv_generated "${CMAKE_CURRENT_BINARY_DIR}/linux")
string(TIMESTAMP LV_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP LV_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(LV_PACKAGE_MAINTAINER "Lumenvale <packages@lumenvale.invalid>" CACHE STRING
    "Maintainer of the Debian package: name and mail address")

configure_file("${lv_linux}/com.lumenvale.pos.metainfo.xml.in" "${lv_generated}/com.lumenvale.pos.metainfo.xml" @ONLY)
configure_file("${lv_linux}/changelog.in" "${lv_generated}/changelog" @ONLY)
configure_file("${lv_linux}/control.in" "${lv_generated}/control" @ONLY)

install(TARGETS lumenvale lvctl RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT lumenvale)
install(FILES "${lv_linux}/com.lumenvale.pos.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT lumenvale)
install(FILES "${lv_generated}/com.lumenvale.pos.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT lumenvale)
foreach(size 16 24 32 48 64 128)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png" RENAME com.lumenvale.pos.png
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" COMPONENT lumenvale)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png" RENAME com.lumenvale.pos.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128@2/apps" COMPONENT lumenvale)
install(FILES "${PROJECT_SOURCE_DIR}/icons/icon.svg" RENAME com.lumenvale.pos.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT lumenvale)
install(FILES "${lv_linux}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT lumenvale)
