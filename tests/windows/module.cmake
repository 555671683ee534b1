add_e2e_test(module_test SOURCES module_test.cpp)
target_link_libraries(module_test PRIVATE advapi32)
