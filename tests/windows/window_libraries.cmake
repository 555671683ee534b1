# The late binding of the window functions as installer.exe has it, in a
# probe program made of it alone (no import of user32: the binding's slots
# stand in for the import address table's).
add_executable(window_binding_probe window_binding_probe.cpp $<TARGET_OBJECTS:window_libraries>)
target_link_libraries(window_binding_probe PRIVATE core)
target_link_options(window_binding_probe PRIVATE -static)
wine_path(WINDOW_BINDING_PROBE_PATH ${CMAKE_CURRENT_BINARY_DIR}/window_binding_probe.exe)
add_wine_test(window_libraries_test SOURCES window_libraries_test.cpp)
target_compile_definitions(window_libraries_test PRIVATE "WINDOW_BINDING_PROBE=\"${WINDOW_BINDING_PROBE_PATH}\"")
add_dependencies(window_libraries_test window_binding_probe)
target_link_libraries(window_libraries_test PRIVATE core)
