add_wine_test(pe_layout_test SOURCES pe_layout_test.cpp)

# Two builds of the same sources give the same installer, byte for byte.
add_test(NAME installer_reproducible
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/reproducible-build.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/reproducible ${CMAKE_BINARY_DIR}/installer/installer.exe)
set_tests_properties(installer_reproducible PROPERTIES TIMEOUT 300)
