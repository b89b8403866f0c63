# The paths of tests/support/built_paths.h, in a file generated for the target: the only test or
# benchmark source that names a path of this machine (the others then compile alike in every clone,
# from the compiler cache).
# Arguments: the target, then pairs of name and value (generator expressions allowed).
function(korrimand_built_paths target)
  set(definitions "#include \"support/built_paths.h\"\n\nnamespace korrimand::test::built {\n\n")
  # By index: an empty value is an element of ARGN that a list expansion would drop.
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR value_index "${index} + 1")
    list(GET ARGN ${index} name)
    list(GET ARGN ${value_index} value)
    string(APPEND definitions "const char* const ${name} = \"${value}\";\n")
  endforeach()
  string(APPEND definitions "\n}  // namespace korrimand::test::built\n")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_built_paths.cpp)
  file(GENERATE OUTPUT ${generated} CONTENT "${definitions}")
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
