# `cmake --install` into any prefix, and the .deb that CPack builds from the same rules:
#   bin/                              tessaro and every other program of the shell (app/), and
#                                     the command-line translator tessaro-translate (cli/)
#   lib/tessaro/                      llama.cpp, ggml (every CPU variant, and whatever GPU backend
#                                     lies in the build's runtime folder) and ONNX Runtime; the
#                                     programs find them through RUNPATH $ORIGIN/../lib/tessaro
#   share/tessaro/models/ocr/         the PP-OCRv4 models
#   share/applications, share/metainfo, share/icons/hicolor   the desktop integration
#   share/doc/tessaro/                copyright and changelog
include(GNUInstallDirs)

set(TESSARO_INSTALL_LIBDIR lib/tessaro)

# Every program built in app/ and cli/ is part of the installed program (tessaro, any helper program
# that runs beside it, tessaro-translate); tests, benchmarks and the resource tools are not.
get_property(_app_targets DIRECTORY ${CMAKE_SOURCE_DIR}/app PROPERTY BUILDSYSTEM_TARGETS)
get_property(_cli_targets DIRECTORY ${CMAKE_SOURCE_DIR}/cli PROPERTY BUILDSYSTEM_TARGETS)
foreach(_target IN LISTS _app_targets _cli_targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
        set_target_properties(${_target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${TESSARO_INSTALL_LIBDIR}")
        install(TARGETS ${_target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# The shared objects of the runtime folder, read when the install runs, so that a GPU backend put
# there after the configure step (scripts/build_llama_cuda) is installed too. A development link
# (libfoo.so beside libfoo.so.1) is left out; a link is installed as the file it points to.
install(CODE "
    file(GLOB _libs LIST_DIRECTORIES false \"${TESSARO_RUNTIME_DIR}/*.so\" \"${TESSARO_RUNTIME_DIR}/*.so.*\")
    foreach(_lib IN LISTS _libs)
        get_filename_component(_name \"\${_lib}\" NAME)
        file(GLOB _versioned \"\${_lib}.*\")
        if(_name MATCHES \"\\\\.so\$\" AND _versioned)
            continue()
        endif()
        get_filename_component(_real \"\${_lib}\" REALPATH)
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TESSARO_INSTALL_LIBDIR}\" TYPE FILE
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
             FILES \"\${_real}\" RENAME \"\${_name}\")
        # cmake --install --strip, and CPack with CPACK_STRIP_FILES, strip these as they strip ours.
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TESSARO_INSTALL_LIBDIR}/\${_name}\")
        endif()
    endforeach()
")

install(DIRECTORY ${CMAKE_SOURCE_DIR}/models/ocr DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaro/models
        FILES_MATCHING PATTERN "*.onnx" PATTERN "*.txt")

set(_linux ${CMAKE_SOURCE_DIR}/resources/linux)
install(FILES ${_linux}/app.tessaro.Tessaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/app.tessaro.Tessaro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16 22 24 32 48 64 128 256 512)
    install(FILES ${_linux}/icons/${_size}x${_size}/tessaro.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/assets/tessaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the changelog and the manual pages compressed with gzip -9n (no name, no time stamp).
set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${_linux}/debian/changelog OUTPUT_FILE ${_changelog})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_linux}/debian/changelog)
install(FILES ${_linux}/debian/copyright ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaro)
foreach(_page ${_linux}/tessaro.1 ${CMAKE_SOURCE_DIR}/cli/tessaro-translate.1)
    get_filename_component(_name ${_page} NAME)
    set(_manual ${CMAKE_BINARY_DIR}/packaging/${_name}.gz)
    execute_process(COMMAND gzip -9nc ${_page} OUTPUT_FILE ${_manual})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_page})
    install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${_linux}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tessaro)

# --- the .deb ---------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR "The Tessaro developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tessaro developers <support@tessaro.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline translator with a local language model")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaro translates typed text, the text selected in any application (through a\n"
    "global hotkey), the text in a screen region (OCR) and whole documents (TXT,\n"
    "Markdown, DOCX, PDF) with a local Hy-MT2 language model run through llama.cpp,\n"
    "in its window or with the command-line translator tessaro-translate.\n"
    "It keeps a glossary and a translation history and makes no network requests.\n"
    "The translation model is not part of the package.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaro.app/")
# dpkg-shlibdeps computes the dependencies from the programs and libraries; the libraries of the
# program's own library folder are found there, not in another package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${TESSARO_INSTALL_LIBDIR})
# Loaded at run time, so no linker record names them: the SQLite driver of Qt Sql, the English
# Tesseract data; recommended: the speech engines, Qt's Wayland platform and xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-flite-plugin | qt6-speech-speechd-plugin, qt6-wayland, xdg-utils")
include(CPack)
