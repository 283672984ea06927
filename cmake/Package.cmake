# cmake --build --preset windows --target package: quibbet-<version>-win64.zip
# cmake --build --preset native --target package: quibbet_<version>_amd64.deb
# Both are reproducible: every time inside them is SOURCE_DATE_EPOCH when
# it is set, else the last commit's, else (a source archive, no history)
# midnight UTC of the release date set beside the version.

# Seconds since 1970 of midnight UTC of a YYYY-MM-DD date, by the civil
# calendar's day count.
function(quibbet_epoch_of_date date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "QUIBBET_RELEASE_DATE must be YYYY-MM-DD: ${date}")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  if(m GREATER 2)
    math(EXPR mp "${m} - 3")
  else()
    math(EXPR mp "${m} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUIBBET_SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
else()
  set(QUIBBET_SOURCE_DATE "")
  if(EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE QUIBBET_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE quibbet_git ERROR_QUIET)
    if(NOT quibbet_git EQUAL 0)
      set(QUIBBET_SOURCE_DATE "")
    endif()
  endif()
  if(NOT QUIBBET_SOURCE_DATE)
    quibbet_epoch_of_date(${QUIBBET_RELEASE_DATE} QUIBBET_SOURCE_DATE)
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
  # The converters are Python programs; the manual pages' converter renders
  # with mandoc, else man.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mandoc | man-db")
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "quibbet cuts documentation files into entries and stores each as a file,\n"
      "and quibbet-lookup lists, prints and searches them, also as JSON for tools.\n"
      "quibbet-update keeps a store current, and quibbet-from-pydoc and\n"
      "quibbet-from-man write Python modules and manual pages for it.\n"
      "The package also holds the static library, its headers and CMake files.")
endif()
include(CPack)
