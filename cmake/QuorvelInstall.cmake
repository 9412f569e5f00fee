# What `cmake --install` puts into a prefix, and the Debian package CPack makes of it.
include(GNUInstallDirs)

install(TARGETS quorvel quorvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# "Wav to Mp3" starts it from PREFIX/lib/quorvel: a private helper, not a command of its own.
install(TARGETS mp3enc RUNTIME DESTINATION lib/quorvel)

install(FILES ${CMAKE_SOURCE_DIR}/data/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quorvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/mime/quorvel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# PREFIX/share/quorvel also tells the player it runs installed (working files with the user).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/demo)

# Manual pages from the programs' own --help, so they never tell another story.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_pages)
if(HELP2MAN)
  foreach(prog IN ITEMS quorvel quorvel-cli)
    if(prog STREQUAL "quorvel")
      set(what "karaoke player and multitrack recorder")
    else()
      set(what "Quorvel's song readers, renderers and converters without the window")
    endif()
    add_custom_command(
      OUTPUT ${man_dir}/${prog}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${what}
              --output=${man_dir}/${prog}.1 $<TARGET_FILE:${prog}>
      COMMAND ${GZIP} -9nf ${man_dir}/${prog}.1
      DEPENDS ${prog}
      COMMENT "Manual page of ${prog}"
      VERBATIM)
    list(APPEND man_pages ${man_dir}/${prog}.1.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: no manual pages are built or installed")
endif()

# Debian wants the changelog of a native package compressed, byte for byte the same at every build.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
          > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel-dev@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "karaoke player and multitrack recorder")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quorvel plays karaoke songs and records the singer over them: MIDI and\n"
       "KAR files rendered with a SoundFont, MP3 and WAV backings through a tempo\n"
       "and pitch processor, MP3+G (CD+Graphics) songs and KPX song packages,\n"
       "with the lyrics lit syllable by syllable. A take becomes a WAV mixdown,\n"
       "MP3 files or a new song package.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a GM SoundFont MIDI songs are silent; sf2-soundfont-gm is provided by each of them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm | sf2-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
