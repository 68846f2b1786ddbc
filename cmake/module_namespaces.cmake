# The namespace rule of a module, run as a script:
#   cmake -DSRC=<src folder> [-DKNOWN=<file>] -P module_namespaces.cmake
# A folder src/<layer>/<module>/ is one module, and the namespaces its .h and .cpp files open at file scope
# are the module's: `<module>` (with any namespaces nested in it), or a module path ending in the folder's
# name, written as one qualified namespace (`actors::view_gloves` in the folder view_gloves). A block that
# only declares another module's records (`namespace world { struct Arena; }`) opens nothing, and neither do
# the anonymous namespace and namespace aliases. Anything else is refused, naming the folder, the namespace
# and one file:line that opens it.
# KNOWN, when given, is a file setting VANTOR_KNOWN_NAMESPACES to entries "<layer>/<module>: <namespace>:
# <reason>": namespaces that are still opened in that folder and let pass. An entry that the folder no longer
# opens is refused too, so the list only shrinks with the code.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "module_namespaces: SRC must name the source folder (src/)")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(IDENT "[A-Za-z_][A-Za-z0-9_]*")
set(SPACE "[ \t\r\n]")
# Comments, raw strings (all of this tree's are R"( ... )"), strings and character literals: the leftmost
# of them at each place is taken, so a quote inside a comment or a slash inside a string is no trouble.
set(NOT_CODE "//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/|R\"\\(([^)]|\\)[^\"])*\\)\"|\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)*'")
# Preprocessor lines, with their continuations.
set(DIRECTIVE "(^|\n)[ \t]*#([^\n]*\\\\\n)*[^\n]*")
# A block that only declares records of another namespace.
set(DECLARATION "${SPACE}*(struct|class|union|enum|enum${SPACE}+class)${SPACE}+${IDENT}(${SPACE}*:${SPACE}*[A-Za-z_][A-Za-z0-9_:]*)?${SPACE}*;")
set(DECLARATIONS_ONLY "namespace${SPACE}+[A-Za-z_][A-Za-z0-9_:]*${SPACE}*{(${DECLARATION})*${SPACE}*}")
set(TOKEN "namespace${SPACE}+[A-Za-z_][A-Za-z0-9_:]*${SPACE}*{|namespace${SPACE}*{|[{}]")

# OPENED_<layer>__<module> lists the namespaces the folder opens that are not its own; AT_<key>_<namespace>
# names one file:line of each.
set(errors "")
set(folders "")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
foreach(file IN LISTS files)
  if(NOT file MATCHES "^([a-z0-9_]+)/([a-z0-9_]+)/")
    continue()
  endif()
  set(layer ${CMAKE_MATCH_1})
  set(module ${CMAKE_MATCH_2})
  if(NOT layer IN_LIST VANTOR_LAYERS)
    continue()
  endif()
  set(key ${layer}__${module})
  if(NOT "${layer}/${module}" IN_LIST folders)
    list(APPEND folders ${layer}/${module})
    set(OPENED_${key} "")
  endif()
  file(READ ${SRC}/${file} original)
  # Digit separators (1'000) first, so that they are not read as character literals.
  string(REGEX REPLACE "([0-9a-fA-F])'([0-9a-fA-F])" "\\1\\2" code "${original}")
  string(REGEX REPLACE "${NOT_CODE}" " " code "${code}")
  string(REGEX REPLACE "${DIRECTIVE}" "\n" code "${code}")
  string(REGEX REPLACE "${DECLARATIONS_ONLY}" " " code "${code}")
  string(REGEX MATCHALL "${TOKEN}" tokens "${code}")
  set(depth 0)
  foreach(token IN LISTS tokens)
    if(token STREQUAL "{")
      math(EXPR depth "${depth} + 1")
    elseif(token STREQUAL "}")
      math(EXPR depth "${depth} - 1")
    else()
      if(depth EQUAL 0 AND token MATCHES "^namespace${SPACE}+([A-Za-z_][A-Za-z0-9_:]*)")
        set(path ${CMAKE_MATCH_1})
        string(REPLACE "::" ";" parts "${path}")
        list(GET parts 0 outer)
        list(LENGTH parts count)
        set(own FALSE)
        if(outer STREQUAL module)
          set(own TRUE)
        elseif(count GREATER 1)
          list(GET parts 1 inner)
          if(inner STREQUAL module)
            set(own TRUE)
          endif()
        endif()
        if(NOT own AND NOT outer IN_LIST OPENED_${key})
          list(APPEND OPENED_${key} ${outer})
          # The line of the first `namespace <outer>` of the file.
          string(REGEX MATCH "(^|\n)[^\n]*namespace${SPACE}+${outer}[^A-Za-z0-9_]" found "${original}")
          line_of("${original}" "${found}" line)
          set(AT_${key}_${outer} "src/${file}:${line}")
        endif()
      endif()
      math(EXPR depth "${depth} + 1")
    endif()
  endforeach()
endforeach()

# The known namespaces pass; each must still be opened in its folder.
if(KNOWN)
  include(${KNOWN})
  foreach(entry IN LISTS VANTOR_KNOWN_NAMESPACES)
    if(NOT entry MATCHES "^([a-z0-9_]+)/([a-z0-9_]+): (${IDENT}): .+")
      list(APPEND errors "${KNOWN}: '${entry}' is not of the form '<layer>/<module>: <namespace>: <reason>'")
      continue()
    endif()
    set(key ${CMAKE_MATCH_1}__${CMAKE_MATCH_2})
    set(known_folder ${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
    set(known_namespace ${CMAKE_MATCH_3})
    if(NOT known_namespace IN_LIST OPENED_${key})
      list(APPEND errors "${KNOWN}: src/${known_folder} no longer opens namespace ${known_namespace}: remove the entry")
      continue()
    endif()
    list(REMOVE_ITEM OPENED_${key} ${known_namespace})
  endforeach()
endif()

foreach(folder IN LISTS folders)
  string(REPLACE "/" "__" key "${folder}")
  string(REGEX REPLACE "^[^/]+/" "" module "${folder}")
  foreach(namespace IN LISTS OPENED_${key})
    list(APPEND errors "src/${folder} opens namespace ${namespace} (${AT_${key}_${namespace}}): its namespace is ${module}")
  endforeach()
endforeach()

if(errors)
  string(JOIN "\n  " text ${errors})
  message(FATAL_ERROR "module namespaces refused:\n  ${text}\n"
                      "A folder is one module with one namespace named after it (nested ones allowed): move the code "
                      "to the folder named after its namespace, or nest it in the module's.")
endif()
list(LENGTH folders count)
list(LENGTH VANTOR_KNOWN_NAMESPACES known)
message(STATUS "module namespaces: ${count} folders open only their own namespaces, but for ${known} known ones")
