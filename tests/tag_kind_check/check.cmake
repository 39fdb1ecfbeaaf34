# cmake -DCXX=<compiler> -DROOT=<source tree> -DSCRATCH=<folder> -DHEADER=<panel header>
#       -DENUM=<its kinds> -DPLANT=<change,...> -DSOURCE=<source> -P check.cmake
# Compiles SOURCE of the tree against a copy of a panel's HEADER with changes
# planted in it, the copy in front of the tree on the include path, and
# prints what the compiler says; the test looks there for the error that
# stops the build. PLANT holds any of:
#   kind   one more kind at the end of ENUM
#   count  <ENUM>_count one higher
#   name   the new kind's name in the name table
# The sources stop the build themselves, so the compiler needs no flags but
# the language and the include path.
cmake_minimum_required(VERSION 3.25)
file(READ "${ROOT}/${HEADER}" planted)
string(REPLACE "," ";" PLANT "${PLANT}")
foreach(change IN LISTS PLANT)
  set(before "${planted}")
  if(change STREQUAL "kind")
    string(REGEX REPLACE "(enum class ${ENUM} {[^}]*[^ }])( *})" "\\1, planted\\2" planted "${planted}")
  elseif(change STREQUAL "count")
    if(planted MATCHES "constexpr int ${ENUM}_count = ([0-9]+);")
      math(EXPR count "${CMAKE_MATCH_1} + 1")
      string(REPLACE "${CMAKE_MATCH_0}" "constexpr int ${ENUM}_count = ${count};" planted "${planted}")
    endif()
  elseif(change STREQUAL "name")
    string(FIND "${planted}" "case ${ENUM}::" at)
    if(at GREATER_EQUAL 0)
      string(SUBSTRING "${planted}" 0 ${at} head)
      string(SUBSTRING "${planted}" ${at} -1 tail)
      set(planted "${head}case ${ENUM}::planted: return \"planted\";\n    ${tail}")
    endif()
  endif()
  if(planted STREQUAL before)
    message(FATAL_ERROR "cannot plant '${change}': ${HEADER} has changed its shape")
  endif()
endforeach()
file(WRITE "${SCRATCH}/${HEADER}" "${planted}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
          ${CXX} -std=c++20 -fsyntax-only -I${SCRATCH} -I${ROOT} ${ROOT}/${SOURCE}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
message("${out}")
message("The compiler's exit status: ${status}")
