# What `cmake --install` puts where, and the Debian package CPack makes of it.
# picmend finds its splash picture relative to its own directory
# (<prefix>/bin/../share/picmend), so the layout below is fixed: bin/,
# share/picmend/ and share/man/man1/ under the prefix, whatever
# GNUInstallDirs would choose, with picshuffle's bash completion and its
# watch's systemd user unit beside them. The build-time tools (splash_maker,
# sample_maker, font_converter) are never installed.

set(picmend_installed_programs picmend permforge picshuffle picconv)
set(picmend_man_pages picmend.1 permforge.1 picshuffle.1 picconv.1)

foreach(program IN LISTS picmend_installed_programs)
  # A fuzzing build has no programs to install.
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

if(TARGET splash_picture)
  install(FILES ${CMAKE_BINARY_DIR}/share/picmend/mixolane.DAT DESTINATION share/picmend)
endif()
if(TARGET sample_picture)
  install(FILES ${CMAKE_BINARY_DIR}/share/picmend/sample.tga DESTINATION share/picmend)
endif()

foreach(page IN LISTS picmend_man_pages)
  install(FILES ${PROJECT_SOURCE_DIR}/man/${page} DESTINATION share/man/man1)
endforeach()

# picshuffle's bash completion, where bash-completion looks for it by the
# command's name.
install(FILES ${PROJECT_SOURCE_DIR}/tools/picshuffle/picshuffle.bash-completion
        DESTINATION share/bash-completion/completions RENAME picshuffle)

# The watch as a systemd user service. Its ExecStart names picshuffle where
# it is installed, so the unit is configured when it is installed, from the
# prefix then in force (`cmake --install --prefix`, CPack's /usr). Under /usr
# it goes where the system's packages keep user units, lib/systemd/user;
# under any other prefix to share/systemd/user, which systemd reads as well
# (/usr/local/share, ~/.local/share).
if(TARGET picshuffle)
  set(picmend_unit_template ${PROJECT_SOURCE_DIR}/tools/picshuffle/picshuffle-watch.service.in)
  set(picmend_installed_unit ${CMAKE_BINARY_DIR}/installed-unit/picshuffle-watch.service)
  install(CODE "
    set(PICSHUFFLE_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/bin/picshuffle\")
    configure_file(\"${picmend_unit_template}\" \"${picmend_installed_unit}\" @ONLY)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(picmend_unit_directory lib/systemd/user)
    else()
      set(picmend_unit_directory share/systemd/user)
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${picmend_unit_directory}\" TYPE FILE
         FILES \"${picmend_installed_unit}\")
  ")
endif()

# The copyright file a Debian package carries, in Debian's machine-readable
# form, made from LICENSE (Debian calls the MIT licence "Expat"): the
# licence text indented by one blank, an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE picmend_license_text)
# From "Permission is hereby granted": the title and copyright line go above.
string(FIND "${picmend_license_text}" "Permission" picmend_license_start)
string(SUBSTRING "${picmend_license_text}" ${picmend_license_start} -1 picmend_license_text)
string(STRIP "${picmend_license_text}" picmend_license_text)
string(REPLACE "\n\n" "\n.\n" picmend_license_text "${picmend_license_text}")
string(REPLACE "\n" "\n " picmend_license_text " ${picmend_license_text}")
set(picmend_copyright ${CMAKE_BINARY_DIR}/copyright)
file(WRITE ${picmend_copyright}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: picmend

Files: *
Copyright: 2026 the picmend developers
License: Expat
${picmend_license_text}
")
install(FILES ${picmend_copyright} DESTINATION share/doc/picmend)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picmend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "picmend developers")
set(PICMEND_PACKAGE_MAINTAINER "picmend developers <picmend@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PICMEND_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PICMEND_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore SSTV pictures shuffled line by line with a key")
# The summary is the first line of the Description field; CPack indents the
# lines of this extended text beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
A line-shuffling cipher for colour SSTV pictures of 320 x 256 pixels:
permforge makes a random key, picshuffle shuffles the 768 lines of a
picture with it, and picmend restores the picture, showing its progress
over a splash picture in a window, in the terminal or nowhere. picconv
turns pictures into PNG images and back. The files and paths are those of
the DOS programs, with DOS drives mapped onto host directories.]])
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

find_program(PICMEND_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PICMEND_DPKG_SHLIBDEPS)
  # The dependencies are read from the programs themselves, but for the
  # libraries loaded only when needed: a window or a terminal picture,
  # libcrypto for a key's fingerprint, terminfo for a look at a terminal,
  # and libjpeg for a JPEG image.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libchafa0, libglib2.0-0, libx11-6, libssl3, libtinfo6, libjpeg62-turbo")
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the .deb names its dependencies from a fixed list")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libchafa0, libglib2.0-0, libpng16-16, libjpeg62-turbo, libtinfo6, libssl3")
endif()

# Debian keeps manual pages gzipped with -9n (no name, no time stamp): the
# staged pages are compressed just before the package is built, so that
# `cmake --install` still gives plain pages.
set(picmend_gzip_man_pages_script ${CMAKE_BINARY_DIR}/gzip_man_pages.cmake)
file(CONFIGURE OUTPUT ${picmend_gzip_man_pages_script} @ONLY CONTENT [[
set(man_directory "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man1")
foreach(page @picmend_man_pages@)
  if(NOT EXISTS "${man_directory}/${page}")
    message(FATAL_ERROR "manual page ${page} is not staged in ${man_directory}")
  endif()
  execute_process(COMMAND gzip -9nf "${man_directory}/${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n of ${man_directory}/${page} failed: ${status}")
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${picmend_gzip_man_pages_script})

# cpack writes the package and its staging tree where it is told, else into
# the directory it is run from: the build directory keeps them out of the
# checkout whichever directory that is (cpack -B still chooses another).
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

include(CPack)
