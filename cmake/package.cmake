# A Debian package and a tarball, by CPack.
set(EPOCHCONV_MAINTAINER "epochconv maintainers <maintainers@epochconv.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The epochconv authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert local dates and times to and from seconds since the Epoch")
set(CPACK_PACKAGE_CONTACT ${EPOCHCONV_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without zone files every zone name falls back to UTC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS tzdata)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "datetosecs prints a local date and time as seconds since the Epoch;\n\
secstodate prints seconds since the Epoch as a local -fromtime= option line.\n\
Both convert one line at a time of a stream as well, each line exactly as a\n\
single run would.")
# Two builds of one commit give the same files: every timestamp is the
# commit's, and CPack reads it when it runs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackTimestamps.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${EPOCHCONV_DATE_EPOCH})\n"
  "endif()\n")
include(CPack)
