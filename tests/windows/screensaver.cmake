add_e2e_test(screensaver_test SOURCES screensaver_test.cpp)
target_compile_definitions(screensaver_test PRIVATE "SAVERPACK_EXE=\"Z:$<TARGET_FILE:saverpack>\"")
add_dependencies(screensaver_test saverpack)
