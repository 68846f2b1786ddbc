# Shared by the source rule scripts (module_includes.cmake, module_namespaces.cmake).
# The line, counted from 1, of `FOUND` in `CONTENT`: FOUND is the first match there of a pattern that
# starts with (^|\n), so a leading newline belongs to the line before.
function(line_of CONTENT FOUND OUT)
  string(FIND "${CONTENT}" "${FOUND}" at)
  string(SUBSTRING "${CONTENT}" 0 ${at} before)
  string(REGEX MATCHALL "\n" newlines "${before}")
  list(LENGTH newlines line)
  if(FOUND MATCHES "^\n")
    math(EXPR line "${line} + 2")
  else()
    math(EXPR line "${line} + 1")
  endif()
  set(${OUT} ${line} PARENT_SCOPE)
endfunction()
