# What a desktop program brings besides its programs and desktop integration: a manual page,
# bash completion and AppStream metadata; and the Debian package (`cpack -G DEB` in the build
# folder; scripts/package.sh builds, checks and lists it).

# Debian's documentation, AppStream's release list and the manual page follow the project's
# version.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/debian/changelog CORVANE_DEBIAN_HEAD LIMIT_COUNT 1)
if(NOT CORVANE_DEBIAN_HEAD MATCHES "^corvane \\(([^-]+)-([0-9]+)\\)")
    message(FATAL_ERROR "data/debian/changelog: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR
        "data/debian/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
set(CORVANE_DEBIAN_REVISION ${CMAKE_MATCH_2})
file(READ ${PROJECT_SOURCE_DIR}/data/org.corvane.Corvane.metainfo.xml CORVANE_METAINFO)
if(NOT CORVANE_METAINFO MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "data/org.corvane.Corvane.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/data/corvane.1 CORVANE_MANUAL_TITLE REGEX "^\\.TH ")
if(NOT CORVANE_MANUAL_TITLE MATCHES "\"Corvane ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "data/corvane.1 is not the manual of Corvane ${PROJECT_VERSION}")
endif()

# Manual pages and Debian's changelog are installed compressed, without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(corvane_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
corvane_gzip(${PROJECT_SOURCE_DIR}/data/corvane.1 ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz)
corvane_gzip(${PROJECT_SOURCE_DIR}/data/debian/changelog
    ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(corvane_compressed_docs ALL
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/completions/corvane
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES data/org.corvane.Corvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's copyright, changelog and lintian overrides go into the package only: `cmake --install`
# leaves them out.
install(FILES data/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvane
    COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES data/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME corvane COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane Developers")
set(CPACK_PACKAGE_CONTACT "Corvane Developers <dev@corvane.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "open every link in the right web browser")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane is made the desktop's default web browser and hands every http
and https link to the right real browser: site rules bind a domain and its
subdomains to a browser, app rules send the links clicked in an application
to a chosen one, and every other link opens in a default browser.

It lives in the system tray, keeps the rules in one settings window and has
a command line to check routing and edit the rules.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package, with the Debian documentation the plain install leaves out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME corvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVANE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvane.org/)
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins and its SVG
# image plugin (which draws the window's symbols) are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "default-dbus-session-bus | dbus-session-bus, desktop-file-utils, xdg-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
