# korrimand_unity(TARGET BATCH-SIZE): compiles TARGET's C++ files in batches (0: one batch), each
# batch a generated file that includes its members by their path in the source tree.
#
# CMake's own unity build includes the members by absolute path, so a batch's text differs from one
# clone to the next and ccache's direct mode finds nothing a clone elsewhere compiled; a batch that
# names its members relative to the source folder (found through an include path, which ccache makes
# relative too) reads the same in every clone.
#
# The batches are made at the end of the calling folder, once every file's properties are set; a file
# that is generated, has compile settings of its own, or is marked SKIP_UNITY_BUILD_INCLUSION is
# compiled alone, as CMake's unity build does.
function(korrimand_unity target batch_size)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL korrimand_make_unity_batches ${target} ${batch_size})")
endfunction()

function(korrimand_joins_batch source result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                   COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

# Writes FILE only when its text changes, so that a new configure compiles nothing again.
function(korrimand_write_batch file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

function(korrimand_make_unity_batches target batch_size)
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(batches "")
  set(text "")
  set(members 0)
  foreach(source IN LISTS sources)
    korrimand_joins_batch(${source} joins)
    if(NOT joins)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(APPEND text "#include \"${relative}\"\n")
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR members "${members} + 1")
    if(batch_size GREATER 0 AND members EQUAL batch_size)
      list(LENGTH batches number)
      korrimand_write_batch(${folder}/batch_${number}.cpp "${text}")
      list(APPEND batches ${folder}/batch_${number}.cpp)
      set(text "")
      set(members 0)
    endif()
  endforeach()
  if(members GREATER 0)
    list(LENGTH batches number)
    korrimand_write_batch(${folder}/batch_${number}.cpp "${text}")
    list(APPEND batches ${folder}/batch_${number}.cpp)
  endif()
  target_sources(${target} PRIVATE ${batches})
  # Last, so that the members' own includes resolve as they always did.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
