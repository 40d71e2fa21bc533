# Installation and the Debian package. The name, version and summary come from project().
#
#   cmake --install <build> --prefix /usr/local    # or DESTDIR=/stage cmake --install <build>
#   cd <build> && cpack -G DEB

include(GNUInstallDirs)

set(MORVISH_APP_ID com.zolvane.morvish)
set(MORVISH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
string(TOLOWER "${PROJECT_NAME}" MORVISH_PACKAGE_NAME)
set(CPACK_PACKAGE_NAME ${MORVISH_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Zolvane")
set(CPACK_PACKAGE_CONTACT "Zolvane <morvish@zolvane.example>")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS morvish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MORVISH_PACKAGING_DIR}/${MORVISH_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MORVISH_PACKAGING_DIR}/${MORVISH_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The setup files' type (*.morvish), so that a file manager opens them with the program.
install(FILES ${MORVISH_PACKAGING_DIR}/${MORVISH_APP_ID}.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The PNG sizes are drawn from the SVG once and kept in the source tree (rsvg-convert), so
# building needs no converter.
install(DIRECTORY ${MORVISH_PACKAGING_DIR}/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

if(UNIX)
    # Man pages and the package's changelog are installed compressed, as Debian expects.
    set(MORVISH_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/morvish.1.gz)
    set(MORVISH_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
    configure_file(${MORVISH_PACKAGING_DIR}/changelog.in
        ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
    add_custom_command(OUTPUT ${MORVISH_MAN_GZ}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
        COMMAND gzip -9 -n -c ${MORVISH_PACKAGING_DIR}/morvish.1 > ${MORVISH_MAN_GZ}
        DEPENDS ${MORVISH_PACKAGING_DIR}/morvish.1
        COMMENT "Compressing the man page")
    add_custom_command(OUTPUT ${MORVISH_CHANGELOG_GZ}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
        COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog > ${MORVISH_CHANGELOG_GZ}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(morvish_docs ALL DEPENDS ${MORVISH_MAN_GZ} ${MORVISH_CHANGELOG_GZ})
    install(FILES ${MORVISH_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${MORVISH_PACKAGING_DIR}/copyright ${MORVISH_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${MORVISH_PACKAGE_NAME})
endif()

set(CPACK_PACKAGE_DESCRIPTION
    "Morvish pad edits the EA-1, a two-part synthesizer, and the ER-1, a rhythm\n\
synthesizer, from one window. Every sound parameter is a small drag-to-edit\n\
field whose changes go out at once as NRPN messages; changes made on the\n\
instruments come back and move the fields. Groups of parameters can be\n\
randomised, re-sent, reset, and stored and recalled by name in a patch\n\
library, and the computer keyboard plays notes and chords.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${MORVISH_PACKAGE_NAME})
include(CPack)
