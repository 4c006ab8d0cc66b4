# Installs Seekpad as desktop software (the program, its menu entry, its icon
# in the theme's sizes, the manual page and the AppStream data) and describes
# its Debian package for CPack (`cpack -G DEB` in the build directory).
# Included from the top-level CMakeLists.txt once the seekpad target exists.

# The desktop's name for the program: its menu entry, icon and AppStream data.
set(SEEKPAD_APP_ID org.seekpad.Seekpad)
set(SEEKPAD_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The theme's icons come from the script that draws resources/seekpad.ico, so
# every size shows the same picture and none is kept as a second copy: the
# sizes of menus and task bars, those software centres and overviews show,
# and a scalable one.
set(SEEKPAD_ICON_SIZES 16 32 48 64 128 256)
set(SEEKPAD_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(SEEKPAD_SCALABLE_ICON ${SEEKPAD_ICON_DIR}/${SEEKPAD_APP_ID}.svg)
set(icon_files ${SEEKPAD_SCALABLE_ICON})
set(icon_arguments --svg ${SEEKPAD_SCALABLE_ICON})
foreach(size ${SEEKPAD_ICON_SIZES})
  set(png ${SEEKPAD_ICON_DIR}/${SEEKPAD_APP_ID}-${size}.png)
  list(APPEND icon_files ${png})
  list(APPEND icon_arguments --png-at ${size} ${png})
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SEEKPAD_ICON_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_icon.py ${icon_arguments}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_icon.py
  COMMENT "Drawing the desktop icons"
  VERBATIM)
add_custom_target(seekpad_icons ALL DEPENDS ${icon_files})

# The version appears in the AppStream release and the manual page's footer.
configure_file(${SEEKPAD_PACKAGING_DIR}/${SEEKPAD_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${SEEKPAD_APP_ID}.metainfo.xml @ONLY)
configure_file(${SEEKPAD_PACKAGING_DIR}/seekpad.1 ${CMAKE_BINARY_DIR}/packaging/seekpad.1 @ONLY)

install(TARGETS seekpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SEEKPAD_PACKAGING_DIR}/${SEEKPAD_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${SEEKPAD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/seekpad.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size ${SEEKPAD_ICON_SIZES})
  install(FILES ${SEEKPAD_ICON_DIR}/${SEEKPAD_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${SEEKPAD_APP_ID}.png)
endforeach()
install(FILES ${SEEKPAD_SCALABLE_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The Debian package: /usr, its library dependencies found by dpkg-shlibdeps,
# and xdg-utils, whose xdg-open the default WIN.INI opens every file with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME seekpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Seekpad developers")
set(CPACK_PACKAGE_CONTACT "The Seekpad developers <dev@seekpad.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files by name or by contents and open them")
# Lines of at most 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Seekpad finds the files below a directory whose name or contents hold a"
  "text, among the extensions ticked in a grid, lists up to 256 of them in a"
  "results window and opens one with the program associated with its extension."
  "It remembers the recent start directories and the files launched recently.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
