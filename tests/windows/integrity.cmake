# Packages that are damaged, older, or signed with osslsigncode, end to end.
find_program(OSSLSIGNCODE_PROGRAM osslsigncode REQUIRED)
find_program(OPENSSL_PROGRAM openssl REQUIRED)
set(SIGNING_DIR ${CMAKE_BINARY_DIR}/test-work/signing)
wine_path(SIGNING_DIR_PATH ${SIGNING_DIR})

add_e2e_test(integrity_test SOURCES integrity_test.cpp)
target_compile_definitions(integrity_test PRIVATE "SIGNING_DIR=\"${SIGNING_DIR_PATH}\"")
add_dependencies(integrity_test saverpack)

add_test(NAME signed_package_setup
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/signing.sh prepare ${SIGNING_DIR}
          $<TARGET_FILE:recorder> $<TARGET_FILE:saverpack>)
set_tests_properties(signed_package_setup PROPERTIES FIXTURES_SETUP signed_package
  FIXTURES_REQUIRED wine_prefix ENVIRONMENT "${WINE_TEST_ENVIRONMENT}")
set_tests_properties(integrity_test PROPERTIES FIXTURES_REQUIRED "wine_prefix;signed_package")

# The signed screen saver, installed from the signed package, still verifies.
add_test(NAME signed_saver_still_verifies COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/signing.sh verify ${SIGNING_DIR})
set_tests_properties(signed_saver_still_verifies PROPERTIES DEPENDS integrity_test
  FIXTURES_REQUIRED signed_package)
