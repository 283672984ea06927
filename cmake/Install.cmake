# cmake --install: the programs with their manual pages and shell
# completions (component "programs"), and the static library, its public
# headers under include/quibbet/ and a package for find_package(quibbet
# CONFIG) (component "development").
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(quibbet_public_headers
  base/Failure.h
  support/Failure.h
  support/PathUtils.h
  support/URLEncoding.h
  support/Utils.h
  store/QuibbetDatabase.h
  store/Records.h
)
foreach(header IN LISTS quibbet_public_headers)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quibbet/${dir}
          COMPONENT development)
endforeach()

install(TARGETS quibbet_core EXPORT quibbetTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT quibbetTargets NAMESPACE quibbet::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet COMPONENT development)

find_program(QUIBBET_MANDOC mandoc)
set(quibbet_pages quibbet quibbet-lookup quibbet-update quibbet-from-pydoc quibbet-from-man)
set(quibbet_converters ${CMAKE_BINARY_DIR}/bin/quibbet-from-pydoc ${CMAKE_BINARY_DIR}/bin/quibbet-from-man)
if(WIN32)
  # The Windows zip: the programs at its top with the README, the licence,
  # the PowerShell completion and the manual pages as text (CR LF); the
  # converters as .py files, for python to run. The store stays beside the
  # programs.
  install(TARGETS quibbet quibbet-lookup quibbet-update RUNTIME DESTINATION . COMPONENT programs)
  foreach(converter IN LISTS quibbet_converters)
    get_filename_component(name ${converter} NAME)
    install(PROGRAMS ${converter} DESTINATION . RENAME ${name}.py COMPONENT programs)
  endforeach()
  install(FILES README.md LICENSE completions/quibbet-lookup.ps1 completions/quibbet-update.ps1
          DESTINATION . COMPONENT programs)
  # The sample documentation the README's first run imports.
  install(DIRECTORY examples/ DESTINATION examples COMPONENT programs)
  if(QUIBBET_MANDOC)
    foreach(page IN LISTS quibbet_pages)
      add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "${QUIBBET_MANDOC} -Tascii '${PROJECT_SOURCE_DIR}/man/${page}.1' | sed -e 's/.\\x08//g' -e 's/$/\\r/' > '${CMAKE_BINARY_DIR}/man/${page}.txt'"
        DEPENDS man/${page}.1 VERBATIM)
      list(APPEND quibbet_rendered ${CMAKE_BINARY_DIR}/man/${page}.txt)
    endforeach()
    add_custom_target(quibbet_manual_text ALL DEPENDS ${quibbet_rendered})
    install(FILES ${quibbet_rendered} DESTINATION . COMPONENT programs)
  else()
    message(WARNING "no mandoc: the Windows package leaves out the manual pages")
  endif()
else()
  install(TARGETS quibbet quibbet-lookup quibbet-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT programs)
  install(PROGRAMS ${quibbet_converters} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # The mark that makes the installed programs keep each user's own store
  # ($XDG_DATA_HOME/quibbet/db): /usr/bin is no place for one.
  install(FILES cmake/user-store DESTINATION ${CMAKE_INSTALL_DATADIR}/quibbet COMPONENT programs)
  # Manual pages compressed as Debian wants them (no name or time inside).
  foreach(page IN LISTS quibbet_pages)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/man/${page}.1' > '${CMAKE_BINARY_DIR}/man/${page}.1.gz'"
      DEPENDS man/${page}.1 VERBATIM)
    list(APPEND quibbet_compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  endforeach()
  add_custom_target(quibbet_manual_pages ALL DEPENDS ${quibbet_compressed})
  install(FILES ${quibbet_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  # bash loads a command's completion from the file of its name: the one
  # file serves both programs.
  foreach(program quibbet-lookup quibbet-update)
    install(FILES completions/quibbet-lookup.bash RENAME ${program}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
  endforeach()
  install(FILES completions/_quibbet-lookup completions/_quibbet-update
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT programs)
  install(FILES completions/quibbet-lookup.fish completions/quibbet-update.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT programs)
  # The package's copyright and changelog, where Debian looks for them.
  # The licence's terms, from LICENSE, in the copyright file's indented form.
  file(READ LICENSE quibbet_license)
  string(FIND "${quibbet_license}" "Permission" quibbet_terms_start)
  string(SUBSTRING "${quibbet_license}" ${quibbet_terms_start} -1 quibbet_terms)
  string(STRIP "${quibbet_terms}" quibbet_terms)
  string(REPLACE "\n\n" "\n.\n" quibbet_terms "${quibbet_terms}")
  string(REPLACE "\n" "\n " quibbet_license_body "${quibbet_terms}")
  file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: quibbet\n\n"
    "Files: *\n"
    "Copyright: 2026 The Quibbet developers\n"
    "License: Expat\n"
    " ${quibbet_license_body}\n")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/cmake/changelog' > '${CMAKE_BINARY_DIR}/doc/changelog.gz'"
    DEPENDS cmake/changelog VERBATIM)
  add_custom_target(quibbet_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quibbetConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quibbetConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet COMPONENT development)
