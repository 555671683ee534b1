add_e2e_test(failed_install_test SOURCES failed_install_test.cpp)
target_link_libraries(failed_install_test PRIVATE advapi32)
# Its full drive's case again, with a small file system mounted for it.
add_test(NAME failed_install_full_drive
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/small-drive.sh ${CMAKE_BINARY_DIR}/test-work/small-drive
          wine $<TARGET_FILE:failed_install_test> --gtest_filter=*FullProgramFiles*)
set_tests_properties(failed_install_full_drive PROPERTIES FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" RESOURCE_LOCK windows_folder SKIP_RETURN_CODE 77)
