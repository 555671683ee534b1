add_e2e_test(startup_test SOURCES startup_test.cpp)
target_link_libraries(startup_test PRIVATE psapi)
