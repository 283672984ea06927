# cmake --install: the static library, its public headers under
# include/quibbet/, and a package for find_package(quibbet CONFIG).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(quibbet_public_headers
  support/Failure.h
  support/PathUtils.h
  support/URLEncoding.h
  support/Utils.h
  store/QuibbetDatabase.h
)
foreach(header IN LISTS quibbet_public_headers)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quibbet/${dir})
endforeach()

install(TARGETS quibbet_core EXPORT quibbetTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS quibbet quibbet-lookup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT quibbetTargets NAMESPACE quibbet::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quibbetConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quibbetConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/quibbetConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quibbet)
