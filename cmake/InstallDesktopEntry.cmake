# Run by `cmake --install`: makes the desktop entry from its template with
# the installed program in its Exec line, quoted as the program quotes
# itself in the entry it writes for its user, and installs it.
foreach(folder QUILLEX_BINDIR QUILLEX_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
set(program "${QUILLEX_BINDIR}/quillex")
# Inside the entry's double quotes these would need escapes of their own.
if(program MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The desktop entry cannot name a program path holding \" ` $ \\ % or a line break: ${program}")
endif()
file(READ "${QUILLEX_ENTRY_TEMPLATE}" entry)
string(REPLACE "@QUILLEX_EXEC@" "\"${program}\"" entry "${entry}")
file(WRITE "${QUILLEX_ENTRY_MADE}" "${entry}")
file(INSTALL DESTINATION "${QUILLEX_APPLICATIONS_DIR}" TYPE FILE FILES "${QUILLEX_ENTRY_MADE}")
