# The end-to-end scripts keep their own list of cases; CMake asks them for it (`script --list`,
# one name a line), so a case is added in one place. Editing a listed file configures again.
function(tetsumado_cases_of script out)
  find_program(TETSUMADO_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  execute_process(COMMAND ${TETSUMADO_PYTHON3} ${script} --list
    OUTPUT_VARIABLE names RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "${script} --list failed: ${failed}")
  endif()
  string(REPLACE "\n" ";" names "${names}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${ARGN})
  set(${out} ${names} PARENT_SCOPE)
endfunction()
