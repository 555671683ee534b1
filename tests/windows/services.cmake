add_wine_test(services_test SOURCES services_test.cpp)
target_sources(services_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window_libraries_imported.cpp)
target_link_libraries(services_test PRIVATE system e2e_support)
add_dependencies(services_test recorder)

# Keeping what a write replaced lasts to the process's end: a program of its own.
add_wine_test(kept_files_test SOURCES kept_files_test.cpp)
target_link_libraries(kept_files_test PRIVATE system e2e_support)
