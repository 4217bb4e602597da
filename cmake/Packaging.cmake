# SPDX-License-Identifier: GPL-3.0-or-later
# What a desktop program brings besides its programs and desktop integration: a manual page,
# bash completion and AppStream metadata. The Debian package is built from debian/
# (scripts/package.sh builds, checks and lists it).

# Debian's changelog, AppStream's release list and the manual page follow the project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog CORVANE_DEBIAN_HEAD LIMIT_COUNT 1)
if(NOT CORVANE_DEBIAN_HEAD MATCHES "^corvane \\(([^-]+)-[0-9]+\\)")
    message(FATAL_ERROR "debian/changelog: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/data/org.corvane.Corvane.metainfo.xml CORVANE_METAINFO)
if(NOT CORVANE_METAINFO MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "data/org.corvane.Corvane.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/data/corvane.1 CORVANE_MANUAL_TITLE REGEX "^\\.TH ")
if(NOT CORVANE_MANUAL_TITLE MATCHES "\"Corvane ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "data/corvane.1 is not the manual of Corvane ${PROJECT_VERSION}")
endif()

# The manual page is installed compressed, without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(corvane_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
corvane_gzip(${PROJECT_SOURCE_DIR}/data/corvane.1 ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz)
add_custom_target(corvane_compressed_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/completions/corvane
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES data/org.corvane.Corvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
