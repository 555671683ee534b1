add_e2e_test(removal_test SOURCES removal_test.cpp)
target_link_libraries(removal_test PRIVATE advapi32)
