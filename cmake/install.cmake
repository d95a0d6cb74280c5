# install.cmake — what `cmake --install` lays out, and the Debian package CPack makes of it
# (scripts/package.sh): the executables in bin/, the soundtrack in share/fullqz-show/.
install(TARGETS show show-render show-preview showc showdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The player reads it from here when its working directory has no music.ogg (audio/music_file.h).
install(FILES ${SHOW_MUSIC_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/fullqz-show)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fullqz-show)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fullqz-show)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "FULLQZ show developers <show@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show player and its off-line renderer")
set(CPACK_PACKAGE_DESCRIPTION
  "The FULLQZ show plays full-screen at 1280x720 on OpenGL 4.3 in time with its music; show-render renders it off-line into pictures and videos without a display, and showc and showdump compile and decompile show texts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The linked libraries' packages come from dpkg-shlibdeps (SDL2, OpenGL and EGL, GLU, FreeType,
# Fontconfig, Vorbis). What no link names: libGL, which SDL opens at run time for the player's
# GLX context; Mesa's drivers, whose software renderer draws where there is no GPU; an outline
# font for the loading screen and the text layers (Liberation Sans stands in for Arial); and
# ffmpeg, which show-render runs for videos.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
include(CPack)
