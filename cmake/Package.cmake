# cmake --build --preset windows --target package: quibbet-<version>-win64.zip
# cmake --build --preset native --target package: quibbet_<version>_amd64.deb
# Both are reproducible: every time inside them is the last commit's
# (SOURCE_DATE_EPOCH, when set, wins).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUIBBET_SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE QUIBBET_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE quibbet_git ERROR_QUIET)
  if(NOT quibbet_git EQUAL 0 OR NOT QUIBBET_SOURCE_DATE)
    set(QUIBBET_SOURCE_DATE 0)
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake.in
               ${CMAKE_BINARY_DIR}/PackageConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageTimes.cmake)

set(CPACK_PACKAGE_NAME quibbet)
set(CPACK_PACKAGE_VENDOR "The Quibbet developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quibbet-${PROJECT_VERSION}-win64)
  # The programs and their documents alone: the library is for builds.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quibbet developers <quibbet@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "quibbet cuts documentation files into entries and stores each as a file,\n"
      "and quibbet-lookup lists, prints and searches them, also as JSON for tools.\n"
      "The package also holds the static library, its headers and CMake files.")
endif()
include(CPack)
