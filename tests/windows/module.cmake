add_e2e_test(module_test SOURCES module_test.cpp)
target_link_libraries(module_test PRIVATE advapi32)
target_compile_definitions(module_test PRIVATE "DOWNLOAD_PAGE_URL=\"${DOWNLOAD_PAGE_URL}\"")
