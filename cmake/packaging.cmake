# The licence and the changelog beside the installed programs, and the Debian package made by
# CPack from the install rules (`cpack --preset deb` after a release build):
# build/release/packages/sparvelune_VERSION_ARCH.deb installs under /usr every component but
# the Windows zip's: the command and its manual page, the LV2 bundle, the CLAP plug-in, the
# VST3 bundle where the build has it, and any part added later with an install rule of its own.
# Included at the end of the top-level CMakeLists.txt, once every install rule is known.

# Linux builds only: the Windows files are packed by scripts/package-windows.sh.
if(WIN32 OR NOT UNIX)
  return()
endif()

# The licence and the changelog under Debian's names in /usr/share/doc/PACKAGE: copyright
# and changelog.gz. The copyright file is LICENSE, and where the plug-ins' editor is built (it
# carries the DejaVu fonts, compiled in) a note naming the fonts' licence, installed beside it
# as FONT-LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE copyright_text)
if(TARGET sparvelune_editor AND EXISTS "${SPARVELUNE_FONT_LICENSE}")
  string(APPEND copyright_text "
The plug-ins' editor carries the DejaVu Sans fonts, compiled in, under their own
licence: FONT-LICENSE in this folder.
")
  install(FILES ${SPARVELUNE_FONT_LICENSE} DESTINATION share/doc/sparvelune
          RENAME FONT-LICENSE COMPONENT doc)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/copyright CONTENT "${copyright_text}" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION share/doc/sparvelune
        COMPONENT doc)
# The changelog compressed (-n: no name or time in the header, so the bytes repeat).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  VERBATIM)
add_custom_target(sparvelune_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/sparvelune
        COMPONENT doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sparvelune)
set(CPACK_PACKAGE_VENDOR "Sparvelune maintainers")
set(CPACK_PACKAGE_CONTACT "Sparvelune maintainers")
# The plug-in formats this build has, for the descriptions.
set(formats "LV2 and CLAP")
set(folders "the LV2 bundle in\n/usr/lib/lv2 and the CLAP plug-in in /usr/lib/clap")
if(TARGET sparvelune_vst3)
  set(formats "LV2, CLAP and VST3")
  set(folders "the LV2 bundle in\n/usr/lib/lv2, the CLAP plug-in in /usr/lib/clap and the VST3 bundle in\n/usr/lib/vst3")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "granular-synthesis audio effect: renderer, ${formats} plug-ins")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package of every component but those meant for other packages.
get_cmake_property(components COMPONENTS)
list(REMOVE_ITEM components module Unspecified)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME sparvelune)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cairo and fontconfig are opened only when a spectrogram is drawn (tools/sparvelune/
# picture_library.cpp), so dpkg-shlibdeps cannot see them; with the font, they are what the
# pictures need.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcairo2, libfontconfig1, fonts-dejavu-core")
set(CPACK_PACKAGE_DESCRIPTION
    "Sparvelune feeds its input into a delay line and spawns grains: short pieces
of the delayed signal, each with its own gain, pan, pitch, duration, delay and
envelope, summed into a stereo output, mixed with the dry signal and fed back.

This package holds the sparvelune command, which renders audio files through
the effect, with its manual page, and the effect's plug-ins: ${folders}.")

include(CPack)
