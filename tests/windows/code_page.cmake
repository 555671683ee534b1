# One program, run under two system code pages: Wine takes its code page
# from LC_ALL (en_US.UTF-8 gives 1252, ru_RU.UTF-8 1251), and each run takes
# the cases written for it.
add_e2e_test(code_page_test SOURCES code_page_test.cpp)
set_tests_properties(code_page_test PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT};LC_ALL=en_US.UTF-8;GTEST_FILTER=WesternSystem.*")
add_test(NAME code_page_russian_test COMMAND code_page_test)
set_tests_properties(code_page_russian_test PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK windows_folder
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT};LC_ALL=ru_RU.UTF-8;GTEST_FILTER=RussianSystem.*")
