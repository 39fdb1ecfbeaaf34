# brindle_declared_tests(<test file> <out>): the lines of a GoogleTest file
# that declare its tests, "TEST(Suite, Case)", "TEST_F(...)" or
# "TEST_P(...)" each at the start of a line of its own, from which the
# program tests' CTest entries are made. A test declared in any other shape
# (wrapped onto two lines, indented, spaced otherwise) would get no entry and
# never run, so it stops the configure step instead.
function(brindle_declared_tests source_file out)
  set(pattern "^TEST(_F|_P)?\\([A-Za-z0-9_]+, [A-Za-z0-9_]+\\)")
  file(STRINGS ${source_file} declared REGEX "${pattern}")
  file(STRINGS ${source_file} declarations REGEX "(^|[^A-Za-z0-9_])TEST(_F|_P)?[ \t]*\\(")
  foreach(line IN LISTS declarations)
    if(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "${source_file}: a test declared as \"${line}\" would not be run: "
        "write it on one line as TEST_F(Suite, Case) at the start of the line")
    endif()
  endforeach()
  set(${out} "${declared}" PARENT_SCOPE)
endfunction()

# Run as a script (-DCHECK=<test file>): the check alone, for the build tests.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CHECK)
  brindle_declared_tests("${CHECK}" declared)
  list(LENGTH declared count)
  message(STATUS "declared tests: ${count}")
endif()
