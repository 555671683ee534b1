add_wine_test(resources_test SOURCES resources_test.cpp)

# The committed icon is exactly what its generator draws (the build itself
# does not need Python, the tests do).
find_program(PYTHON3_PROGRAM python3 REQUIRED)
add_test(NAME icon_matches_generator
  COMMAND sh -c "\"$0\" \"$1\" \"$2\" && cmp \"$2\" \"$3\""
          ${PYTHON3_PROGRAM} ${CMAKE_SOURCE_DIR}/ui/icon/make_icon.py
          ${CMAKE_CURRENT_BINARY_DIR}/installer.ico ${CMAKE_SOURCE_DIR}/ui/installer.ico)
