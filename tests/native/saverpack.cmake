# Tests of the packaging tool: its library, and the saverpack program run as
# a user runs it.
add_executable(saverpack_tests
  saverpack_cli_test.cpp
  saverpack_details_test.cpp
  saverpack_file_io_test.cpp
  saverpack_installer_check_test.cpp
  saverpack_integrity_test.cpp
  saverpack_sha256_test.cpp
  saverpack_signing_test.cpp
  saverpack_support.cpp
  saverpack_text_test.cpp
  saverpack_usage_test.cpp
)
target_link_libraries(saverpack_tests PRIVATE packager GTest::gtest_main)
get_filename_component(installer_build_dir "${SAVERPACK_BUILD_INSTALLER}" DIRECTORY)
get_filename_component(installer_build_dir "${installer_build_dir}" DIRECTORY)
set(SAVERPACK_SAMPLE_SCR "${installer_build_dir}/samples/ocean_waves.scr" CACHE FILEPATH
    "The sample screen saver the package and signing tests pack (from the Windows build)")
target_compile_definitions(saverpack_tests PRIVATE
  "SAVERPACK_EXE=\"$<TARGET_FILE:saverpack>\""
  "SAVERPACK_BUILD_INSTALLER=\"${SAVERPACK_BUILD_INSTALLER}\""
  "SAVERPACK_SAMPLE_SCR=\"${SAVERPACK_SAMPLE_SCR}\""
  "SAVERPACK_VERSION=\"${PROJECT_VERSION}\"")
add_dependencies(saverpack_tests saverpack)
add_test(NAME saverpack_tests COMMAND saverpack_tests)

# The release build: its Debian package, and its install without an
# installer.exe. Labelled "package"; the release test preset runs them.
if(NOT SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_test(NAME saverpack_deb_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/deb_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/package-test/deb ${SAVERPACK_SAMPLE_SCR})
  add_test(NAME saverpack_install_needs_installer
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/install_test.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/package-test/install)
  set_tests_properties(saverpack_deb_package saverpack_install_needs_installer PROPERTIES LABELS package)
endif()
