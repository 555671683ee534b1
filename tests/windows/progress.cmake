add_e2e_test(progress_test SOURCES progress_test.cpp)
target_link_libraries(progress_test PRIVATE psapi)
