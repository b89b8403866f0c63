# One static library per layer of docs/architecture.md's layer table (read from there, the one copy
# of it), each linking only the layer below it. korrimand_core is the top layer with everything
# beneath. korrimand_layer_checks then links each layer whole over the layers below: a call into a
# higher layer is an undefined symbol there, and the build stops.

set(korrimand_architecture ${PROJECT_SOURCE_DIR}/docs/architecture.md)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${korrimand_architecture})

# korrimand_read_layers(out): "N:folder,folder" for each row of the table, lowest layer first.
function(korrimand_read_layers out)
  file(READ ${korrimand_architecture} text)
  string(FIND "${text}" "\n## Layers\n" begin)
  string(FIND "${text}" "\n## Module map\n" end)
  if(begin EQUAL -1 OR end EQUAL -1)
    message(FATAL_ERROR "docs/architecture.md: no \"## Layers\" section before \"## Module map\"")
  endif()
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} section)
  string(REGEX MATCHALL "\n\\| [0-9]+ \\| [^|\n]*" rows "${section}")
  set(layers "")
  foreach(row ${rows})
    string(REGEX MATCH "[0-9]+" number "${row}")
    string(REGEX MATCHALL "`[a-z_]+`" folders "${row}")
    string(REPLACE "`" "" folders "${folders}")
    string(REPLACE ";" "," folders "${folders}")
    list(APPEND layers "${number}:${folders}")
  endforeach()
  if(NOT layers)
    message(FATAL_ERROR "docs/architecture.md: the layer table has no rows")
  endif()
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# korrimand_layer_sources(out folder): the folder's sources; the platform folder gives its portable
# files and the chosen backend's.
function(korrimand_layer_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(folder STREQUAL "platform")
    file(GLOB backend CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/${KORRIMAND_PLATFORM}/*.cpp)
    list(APPEND sources ${backend})
  endif()
  list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

korrimand_read_layers(korrimand_layers)
set(korrimand_layer_libraries "")
set(korrimand_below "")
foreach(layer ${korrimand_layers})
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 number)
  list(GET parts 1 folders)
  string(REPLACE "," ";" folders "${folders}")
  set(sources "")
  foreach(folder ${folders})
    korrimand_layer_sources(folder_sources ${folder})
    list(APPEND sources ${folder_sources})
    set(korrimand_library_of_${folder} korrimand_layer_${number})
  endforeach()
  set(library korrimand_layer_${number})
  add_library(${library} STATIC ${sources})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${library} PRIVATE ${korrimand_warnings})
  if(KORRIMAND_FUZZ)
    # Coverage for libFuzzer on the library only: the programs and the tests run uninstrumented code
    # of their own, and the library is all that the fuzz targets reach.
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(KORRIMAND_UNITY)
    # Parsing nlohmann-json, fmt and the standard library again in every file costs more than most
    # files' own code; batches parse them once.
    korrimand_unity(${library} 8)
  endif()
  if(korrimand_below)
    target_link_libraries(${library} PUBLIC ${korrimand_below})
  endif()
  list(APPEND korrimand_layer_libraries ${library})
  set(korrimand_below ${library})
endforeach()

# korrimand_library_of(out folder): the layer library that holds a module folder.
function(korrimand_library_of out folder)
  if(NOT korrimand_library_of_${folder})
    message(FATAL_ERROR "docs/architecture.md's layer table has no folder ${folder}")
  endif()
  set(${out} ${korrimand_library_of_${folder}} PARENT_SCOPE)
endfunction()

add_library(korrimand_core INTERFACE)
target_link_libraries(korrimand_core INTERFACE ${korrimand_below})

# The firmware module reads the carried image by name (src/firmware/carried_firmware.cpp) from an image
# library that the program chooses: korrimand_firmware, the image this build was configured with,
# unless the program names another with korrimand_carry_firmware. As the module's dependency, the
# image comes after it on every link line.
korrimand_library_of(korrimand_firmware_layer firmware)
target_link_libraries(${korrimand_firmware_layer} INTERFACE
  "$<IF:$<BOOL:$<TARGET_PROPERTY:KORRIMAND_FIRMWARE_LIBRARY>>,$<TARGET_PROPERTY:KORRIMAND_FIRMWARE_LIBRARY>,korrimand_firmware>")

# korrimand_carry_firmware(target library): `target` carries the image of `library` (a
# korrimand_firmware_library) instead of the configured one.
function(korrimand_carry_firmware target library)
  set_property(TARGET ${target} PROPERTY KORRIMAND_FIRMWARE_LIBRARY ${library})
endfunction()

# Every module sees fmt, nlohmann-json and the version; the rest goes to the folders that use it.
korrimand_library_of(korrimand_base_library base)
target_link_libraries(${korrimand_base_library} PUBLIC PkgConfig::FMT nlohmann_json::nlohmann_json)
target_compile_definitions(${korrimand_base_library} PUBLIC KORRIMAND_VERSION="${PROJECT_VERSION}")

korrimand_library_of(korrimand_picture_library picture)
target_link_libraries(${korrimand_picture_library} PRIVATE PkgConfig::STB)
# Dear ImGui: Studio's window backends and Studio, whose headers name it.
korrimand_library_of(korrimand_platform_library platform)
target_link_libraries(${korrimand_platform_library} PRIVATE PkgConfig::STB PkgConfig::IMGUI)
korrimand_library_of(korrimand_studio_library studio)
target_link_libraries(${korrimand_studio_library} PUBLIC PkgConfig::IMGUI)
if(KORRIMAND_PLATFORM STREQUAL "posix")
  target_link_libraries(${korrimand_platform_library} PRIVATE PkgConfig::SERIALPORT PkgConfig::GUI)
  # Headers only: the libraries are opened when a chord is first translated or typed.
  target_include_directories(${korrimand_platform_library} PRIVATE ${XKB_INCLUDE_DIRS} ${XTEST_INCLUDE_DIRS})
  target_link_libraries(${korrimand_platform_library} PRIVATE ${CMAKE_DL_LIBS} PkgConfig::SYSTEMD)
  # SHA-256 of downloads.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_link_libraries(${korrimand_platform_library} PRIVATE OpenSSL::Crypto)
else()
  # The W calls of the backends; Windows 7 and later. Public: the Windows tests call them too.
  target_compile_definitions(${korrimand_platform_library} PUBLIC
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_link_libraries(${korrimand_platform_library} PUBLIC
    shell32 user32 gdi32 comdlg32 setupapi iphlpapi pdh opengl32 bcrypt)
endif()

# korrimand_add_layer_checks(): for each layer, a program of nothing that links the layer whole
# (every object, not only those something asks for) over the libraries below it. Called once the
# firmware image library exists.
function(korrimand_add_layer_checks)
  set(empty_main ${PROJECT_BINARY_DIR}/generated/empty_main.cpp)
  file(GENERATE OUTPUT ${empty_main} CONTENT "int main() { return 0; }\n")
  add_custom_target(korrimand_layer_checks ALL)
  set(below "")
  foreach(library ${korrimand_layer_libraries})
    set(check ${library}_check)
    add_executable(${check} ${empty_main})
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>" ${below})
    set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/layer-checks)
    add_dependencies(korrimand_layer_checks ${check})
    set(below ${library})
  endforeach()
endfunction()
