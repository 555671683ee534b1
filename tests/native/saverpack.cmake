# Tests of the packaging tool: its library, and the saverpack program run as
# a user runs it.
add_executable(saverpack_tests
  saverpack_cli_test.cpp
  saverpack_codepage_test.cpp
  saverpack_file_io_test.cpp
  saverpack_installer_check_test.cpp
  saverpack_integrity_test.cpp
  saverpack_sha256_test.cpp
  saverpack_support.cpp
)
target_link_libraries(saverpack_tests PRIVATE packager GTest::gtest_main)
target_compile_definitions(saverpack_tests PRIVATE
  "SAVERPACK_EXE=\"$<TARGET_FILE:saverpack>\""
  "SAVERPACK_BUILD_INSTALLER=\"${SAVERPACK_BUILD_INSTALLER}\"")
add_dependencies(saverpack_tests saverpack)
add_test(NAME saverpack_tests COMMAND saverpack_tests)
