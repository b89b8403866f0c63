# Dear ImGui 1.86 with the window system's backend (GLFW on Linux, Win32 on Windows) and OpenGL 3,
# compiled here from Debian's source package on both builds. Debian's own library keeps characters
# in 16 bits, which turns every character past U+FFFF (an emoji) into U+FFFD as it is typed or
# edited; built here, ImGui holds 32-bit characters (IMGUI_USE_WCHAR32, public: every file that
# includes imgui.h must agree). scripts/bootstrap fetches the source into a cache folder outside the
# repository; its code is never part of the project.
if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(korrimand_cache_home $ENV{XDG_CACHE_HOME})
else()
  set(korrimand_cache_home $ENV{HOME}/.cache)
endif()
set(KORRIMAND_IMGUI_SOURCE ${korrimand_cache_home}/korrimand/imgui-1.86 CACHE PATH
  "Dear ImGui 1.86's source (Debian's imgui source package), which scripts/bootstrap fetches")
if(NOT EXISTS ${KORRIMAND_IMGUI_SOURCE}/imgui.h)
  message(FATAL_ERROR "no Dear ImGui source in ${KORRIMAND_IMGUI_SOURCE}: run scripts/bootstrap")
endif()
file(STRINGS ${KORRIMAND_IMGUI_SOURCE}/imgui.h korrimand_imgui_version REGEX "^#define IMGUI_VERSION +\"")
if(NOT korrimand_imgui_version MATCHES "\"1\\.86\"")
  message(FATAL_ERROR "${KORRIMAND_IMGUI_SOURCE} holds ${korrimand_imgui_version}, not Dear ImGui 1.86: remove it and run scripts/bootstrap")
endif()
if(KORRIMAND_PLATFORM STREQUAL "win32")
  set(korrimand_imgui_window_backend ${KORRIMAND_IMGUI_SOURCE}/backends/imgui_impl_win32.cpp)
else()
  set(korrimand_imgui_window_backend ${KORRIMAND_IMGUI_SOURCE}/backends/imgui_impl_glfw.cpp)
endif()
add_library(korrimand_imgui STATIC
  ${KORRIMAND_IMGUI_SOURCE}/imgui.cpp ${KORRIMAND_IMGUI_SOURCE}/imgui_draw.cpp
  ${KORRIMAND_IMGUI_SOURCE}/imgui_tables.cpp ${KORRIMAND_IMGUI_SOURCE}/imgui_widgets.cpp
  ${KORRIMAND_IMGUI_SOURCE}/misc/cpp/imgui_stdlib.cpp
  ${korrimand_imgui_window_backend} ${KORRIMAND_IMGUI_SOURCE}/backends/imgui_impl_opengl3.cpp)
# The include forms Debian's headers are used by: <imgui.h>, <imgui_stdlib.h>, <backends/...>.
target_include_directories(korrimand_imgui SYSTEM PUBLIC ${KORRIMAND_IMGUI_SOURCE} ${KORRIMAND_IMGUI_SOURCE}/misc/cpp)
target_compile_definitions(korrimand_imgui PUBLIC IMGUI_USE_WCHAR32)
if(KORRIMAND_PLATFORM STREQUAL "win32")
  # The input method's candidate window follows the text cursor (ImGui leaves this off for MinGW).
  target_compile_definitions(korrimand_imgui PRIVATE IMGUI_ENABLE_WIN32_DEFAULT_IME_FUNCTIONS)
  target_link_libraries(korrimand_imgui PUBLIC imm32 dwmapi user32 gdi32)
else()
  target_link_libraries(korrimand_imgui PUBLIC PkgConfig::GUI ${CMAKE_DL_LIBS})
endif()
if(KORRIMAND_SANITIZE)
  # As Debian's library was: ImGui's own undefined behaviour is not ours to fix, and those checks
  # abort. The address checks stay, for the buffers our code hands it.
  target_compile_options(korrimand_imgui PRIVATE -fno-sanitize=undefined)
endif()
set_target_properties(korrimand_imgui PROPERTIES UNITY_BUILD OFF)
add_library(PkgConfig::IMGUI INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::IMGUI PROPERTIES INTERFACE_LINK_LIBRARIES korrimand_imgui)
