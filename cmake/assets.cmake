# Data compiled into the program: the starter profiles, the tile library and the sample backdrop.
# Each file becomes a C++ source in the build tree that defines one function of
# src/profile/assets.h; editing an asset rebuilds only that source.

set(KORRIMAND_PRODUCT_URL "https://korrimand.example/" CACHE STRING
  "The product web site that the default starter profile's link tile opens")
if(NOT KORRIMAND_PRODUCT_URL MATCHES "^https://")
  message(FATAL_ERROR "KORRIMAND_PRODUCT_URL must start with https:// - the daemon opens no other links")
endif()
# The same site answers the update check and serves the downloads; its address without the final
# "/" is compiled into one source alone, so changing it rebuilds only that file.
string(REGEX REPLACE "/+$" "" korrimand_site_address "${KORRIMAND_PRODUCT_URL}")
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/update/site.cpp PROPERTIES
  COMPILE_DEFINITIONS "KORRIMAND_SITE_ADDRESS=\"${korrimand_site_address}\"" SKIP_UNITY_BUILD_INCLUSION ON)

set(korrimand_asset_dir ${PROJECT_SOURCE_DIR}/assets)
set(korrimand_generated_dir ${PROJECT_BINARY_DIR}/generated/assets)

# JSON assets are checked when CMake configures, so a broken file stops the build before anything
# compiles. Editing one re-runs the check.
function(korrimand_check_json file what)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(JSON ignored ERROR_VARIABLE problem TYPE "${text}")
  if(problem)
    message(FATAL_ERROR "${what} is not valid: ${problem}")
  endif()
endfunction()

# korrimand_embed(target input symbol [stem]): the generated source is <stem>.cpp (default: the
# symbol) under build/generated/assets, so two targets can carry different files under one symbol.
function(korrimand_embed target input symbol)
  set(stem ${symbol})
  if(ARGC GREATER 3)
    set(stem ${ARGV3})
  endif()
  set(output ${korrimand_generated_dir}/${stem}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  # Every generated file names its bytes alike; batched into one file they would clash.
  set_source_files_properties(${output} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The profile module declares them (src/profile/assets.h), so its layer's library carries them.
korrimand_library_of(korrimand_assets_library profile)
korrimand_check_json(${korrimand_asset_dir}/library.json "assets/library.json")
korrimand_embed(${korrimand_assets_library} ${korrimand_asset_dir}/library.json library_json)

foreach(starter default chrome code outlook)
  set(source ${korrimand_asset_dir}/starters/${starter}.json)
  set(configured ${korrimand_generated_dir}/starters/${starter}.json)
  # Only @KORRIMAND_PRODUCT_URL@ is replaced; the rest of the file is carried byte for byte.
  configure_file(${source} ${configured} @ONLY)
  korrimand_check_json(${configured} "assets/starters/${starter}.json")
  korrimand_embed(${korrimand_assets_library} ${configured} starter_${starter}_json)
endforeach()

korrimand_embed(${korrimand_assets_library} ${korrimand_asset_dir}/vever_bg.png vever_bg_png)
# The program's icon, for Studio's window on Linux: the Windows program shows the same picture from
# its icon resource 1 (cmake/windows_resources.cmake).
korrimand_embed(${korrimand_assets_library} ${korrimand_asset_dir}/windows/tray-connected.ico program_icon_ico)

# The font Studio carries for the glyphs of its own controls (src/studio/ui_font.h): DejaVu Sans
# from Debian's fonts-dejavu-core, under the licence in assets/fonts/dejavu-licence.txt.
set(KORRIMAND_CONTROL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
  "DejaVu Sans, which Studio carries for its controls' glyphs")
if(NOT EXISTS ${KORRIMAND_CONTROL_FONT})
  message(FATAL_ERROR "${KORRIMAND_CONTROL_FONT} is missing: run scripts/bootstrap (fonts-dejavu-core)")
endif()
korrimand_library_of(korrimand_studio_assets_library studio)
korrimand_embed(${korrimand_studio_assets_library} ${KORRIMAND_CONTROL_FONT} control_font_ttf)

# The generator of the sample backdrop. The picture itself is committed; rebuild it with
#   build/korrimand-make-backdrop assets/vever_bg.png
# A host tool: the Linux build makes it.
if(KORRIMAND_PLATFORM STREQUAL "posix")
  add_executable(korrimand-make-backdrop ${PROJECT_SOURCE_DIR}/tools/backdrop/make_backdrop.cpp)
  target_compile_options(korrimand-make-backdrop PRIVATE ${korrimand_warnings})
endif()

# The sample packages ship beside the program, in "packages", where `package list` points a user
# who has none installed.
file(GLOB korrimand_sample_packages CONFIGURE_DEPENDS ${korrimand_asset_dir}/packages/*.korrimand)
foreach(package ${korrimand_sample_packages})
  get_filename_component(package_name ${package} NAME)
  korrimand_check_json(${package} "assets/packages/${package_name}")
  configure_file(${package} ${PROJECT_BINARY_DIR}/packages/${package_name} COPYONLY)
endforeach()
