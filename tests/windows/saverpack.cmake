# saverpack.exe under wine: packages made, inspected and signed with a
# stand-in signing tool, bad input refused.
add_wine_test(saverpack_test SOURCES saverpack_test.cpp)
target_link_libraries(saverpack_test PRIVATE packager)
# Wine takes forward slashes too; the test turns them round all the same.
target_compile_definitions(saverpack_test PRIVATE "SAVERPACK_EXE=\"Z:$<TARGET_FILE:saverpack>\""
  "APPEND_CERTIFICATE_EXE=\"Z:$<TARGET_FILE:append_certificate>\""
  "SAVERPACK_VERSION=\"${PROJECT_VERSION}\"")
add_dependencies(saverpack_test saverpack append_certificate)

# The zip for Windows makers, made by CPack from this build: its files, a
# stripped saverpack.exe, and the sample packed under Wine by the zip's own
# saverpack.exe with the installer.exe beside it.
add_test(NAME saverpack_zip_package
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/zip_test.sh ${CMAKE_BINARY_DIR}
          ${CMAKE_BINARY_DIR}/package-test/zip $<TARGET_FILE:ocean_waves> ${CMAKE_NM})
set_tests_properties(saverpack_zip_package PROPERTIES FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS package)

# Building the installer target alone never leaves saverpack.exe an older
# installer.exe to pack (in a tree of its own, so as not to rebuild this one
# under the other tests).
add_test(NAME saverpack_packs_fresh_installer
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fresh-installer.sh ${PROJECT_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/fresh-installer $<TARGET_FILE:ocean_waves>)
set_tests_properties(saverpack_packs_fresh_installer PROPERTIES FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 300)
