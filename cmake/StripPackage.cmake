# Run by cpack on the staged package (CPACK_PRE_BUILD_SCRIPTS): every ELF file loses the
# .comment and .note sections the compilers leave, which nothing reads at run time.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${CPACK_LUMEN_STRIP} --remove-section=.comment --remove-section=.note ${file}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot strip ${file}: ${err}")
  endif()
endforeach()
