add_e2e_test(progress_test SOURCES progress_test.cpp)
# The installer's own claim, made by the test as another process would.
target_sources(progress_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window_libraries_imported.cpp)
target_link_libraries(progress_test PRIVATE psapi system)
