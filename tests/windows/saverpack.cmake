# saverpack.exe under wine: one package made, bad input refused.
add_wine_test(saverpack_test SOURCES saverpack_test.cpp)
target_link_libraries(saverpack_test PRIVATE packager)
# Wine takes forward slashes too; the test turns them round all the same.
target_compile_definitions(saverpack_test PRIVATE "SAVERPACK_EXE=\"Z:$<TARGET_FILE:saverpack>\"")
add_dependencies(saverpack_test saverpack)
