# The Windows suite: the platform-neutral tests and the win32 backend tests in one MinGW-built
# binary, run under Wine. Included by tests/CMakeLists.txt, which chose the sources.

# Paths the tests open, as Windows sees the build machine's files through Wine's drive Z:.
set(korrimand_windows_source_dir "Z:${PROJECT_SOURCE_DIR}")

korrimand_firmware_library(korrimand_firmware_fixture ${CMAKE_CURRENT_SOURCE_DIR}/data/firmware/fixture-0.2.1.hex 0.2.1)
add_executable(korrimand_tests ${korrimand_test_sources} ${korrimand_test_support})
target_include_directories(korrimand_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(korrimand_tests PRIVATE ${korrimand_warnings})
korrimand_carry_firmware(korrimand_tests korrimand_firmware_fixture)
target_link_libraries(korrimand_tests PRIVATE korrimand_core GTest::gtest GTest::gmock
  GTest::gtest_main PkgConfig::STB)
# What the Linux-only tests name stays empty here: they are not built for Windows.
korrimand_built_paths(korrimand_tests
  program "Z:$<TARGET_FILE:korrimand>"
  program_without_firmware ""
  product_program ""
  product_firmware ""
  firmware_checker ""
  virtual_deck "Z:$<TARGET_FILE:korrimand-virtual-deck>"
  write_arguments "Z:$<TARGET_FILE:korrimand-write-arguments>"
  list_fds ""
  test_data "${korrimand_windows_source_dir}/tests/data"
  source_dir "${korrimand_windows_source_dir}/src")
add_dependencies(korrimand_tests korrimand korrimand-write-arguments korrimand-virtual-deck)
if(KORRIMAND_UNITY)
  korrimand_unity(korrimand_tests 10)
endif()

# One Wine start costs far more than most tests, so the binary runs whole, in two shards for the
# two cores rather than once per test; GoogleTest's summary gives the counts.
# The tests of what one Wine session holds once (the hand-off's KorrimandTray window, found by any
# process; the virtual deck's COM port, which one opener holds; the daemon's mutex, the Run value, the
# window in front and the keyboard focus, and the "TaskbarCreated" broadcast that reaches every tray window) run in a process
# of their own, never beside the shards; so does Studio's window, which comes to the front when it opens.
set(korrimand_windows_session_tests
  "DaemonChannelWindow.*:VirtualDeckPort.*:SingleInstanceMutex.*:RunValue.*:ForegroundWindow.*:VisibleWindows.*:TrayWindow.*:NotificationArea.*:KeyInputWindow.*:WindowIcon.*:GuiWindowWin32.*:StudioWindowWin32.*")
set(korrimand_windows_shards 2)
math(EXPR last_shard "${korrimand_windows_shards} - 1")
foreach(shard RANGE ${last_shard})
  add_test(NAME korrimand_tests_shard_${shard} COMMAND korrimand_tests --gtest_filter=-${korrimand_windows_session_tests})
  set_tests_properties(korrimand_tests_shard_${shard} PROPERTIES TIMEOUT 600
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${korrimand_windows_shards};GTEST_SHARD_INDEX=${shard};WINEDEBUG=-all")
endforeach()
add_test(NAME korrimand_tests_session COMMAND korrimand_tests --gtest_filter=${korrimand_windows_session_tests})
set_tests_properties(korrimand_tests_session PROPERTIES TIMEOUT 300 RUN_SERIAL ON ENVIRONMENT "WINEDEBUG=-all")
