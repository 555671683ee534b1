add_e2e_test(progress_test SOURCES progress_test.cpp)
