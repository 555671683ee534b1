# Run by cpack before it packs: a download must be the ordinary program, so
# a sanitized or debug build, or a Debian package without its manual page,
# is refused with what to do instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_SAVERPACK_SANITIZE OR NOT CPACK_SAVERPACK_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "The Debian package is made from the release build, not this "
      "${CPACK_SAVERPACK_BUILD_TYPE} one: cmake --preset release && cmake --build --preset release, "
      "then cpack in build/release (or: sh scripts/package.sh)")
  endif()
  if(NOT EXISTS "${CPACK_SAVERPACK_MAN_PAGE}")
    message(FATAL_ERROR "The manual page ${CPACK_SAVERPACK_MAN_PAGE} is missing: build the release preset "
      "(cmake --build --preset release)")
  endif()
endif()
