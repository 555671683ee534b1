add_wine_test(services_test SOURCES services_test.cpp)
target_sources(services_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window_libraries_imported.cpp)
target_link_libraries(services_test PRIVATE system e2e_support)
add_dependencies(services_test recorder)
