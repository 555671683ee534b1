# Packages to download, made by CPack from the install rules: a Debian
# package from the host's release build (saverpack, installer.exe, the
# README and the manual page) and a zip for Windows makers from the Windows
# build (saverpack.exe, installer.exe, the README). scripts/package.sh makes
# both.
# Packing needs only what is installed (saverpack, its manual page, the
# installer), not every test program of the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME saverpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The screen saver installer project")
set(CPACK_PACKAGE_CONTACT "Screen saver installer maintainers <saverpack@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes single-file Windows installers for screen savers")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

# Read by cmake/packaging-checks.cmake when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-checks.cmake)
set(CPACK_SAVERPACK_SANITIZE "${SANITIZE}")
set(CPACK_SAVERPACK_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
set(CPACK_SAVERPACK_MAN_PAGE "${PROJECT_BINARY_DIR}/packager/saverpack.1.gz")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME saverpack-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Stripping is the link's own (-s); the host's strip cannot read PE files.
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, osslsigncode")
  # One string, so that CMake makes no list of it (whose ';' would start
  # its lines). CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before it as
  # the synopsis and indents the lines itself.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "saverpack turns installer.exe, a display name and a screen saver (.scr)
or a player module (.ss) into one Windows program that installs it,
checks what it packs, signs packages through osslsigncode or signtool,
and shows what a package holds.

The package holds saverpack, installer.exe, the README and a manual page.")
endif()
include(CPack)
