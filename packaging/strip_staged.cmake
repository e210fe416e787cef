# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the package:
# strips the programs and the drawing module as Debian's dh_strip does, which
# also drops the .comment and .note sections that a plain strip leaves, and
# for the module the symbols no other object needs.

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  execute_process(COMMAND file -b "${path}" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "^ELF")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(kind MATCHES "shared object")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_VARN_STRIP}" ${options} "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_VARN_STRIP} could not strip ${path}")
  endif()
endforeach()
