# Takes away what the last install put in place: every file its manifest
# names, and the project's own documentation folder once it is empty.
#   cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
file(STRINGS ${MANIFEST} files)
foreach(f IN LISTS files)
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    file(REMOVE "${f}")
  endif()
endforeach()
foreach(f IN LISTS files)
  get_filename_component(folder "${f}" DIRECTORY)
  if(folder MATCHES "/doc/epochconv$" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
