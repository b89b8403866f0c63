# The Windows suite: the platform-neutral tests and the win32 backend tests in one MinGW-built
# binary, run under Wine. Included by tests/CMakeLists.txt, which chose the sources.

# Paths the tests open, as Windows sees the build machine's files through Wine's drive Z:.
set(korrimand_windows_source_dir "Z:${PROJECT_SOURCE_DIR}")

korrimand_firmware_library(korrimand_firmware_fixture ${CMAKE_CURRENT_SOURCE_DIR}/data/firmware/fixture-0.2.1.hex 0.2.1)
add_executable(korrimand_tests ${korrimand_test_sources} ${korrimand_test_support})
target_include_directories(korrimand_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(korrimand_tests PRIVATE ${korrimand_warnings})
target_link_libraries(korrimand_tests PRIVATE korrimand_core korrimand_firmware_fixture GTest::gtest GTest::gmock
  GTest::gtest_main PkgConfig::STB)
target_compile_definitions(korrimand_tests PRIVATE
  KORRIMAND_TEST_DATA="${korrimand_windows_source_dir}/tests/data"
  KORRIMAND_SOURCE_DIR="${korrimand_windows_source_dir}/src"
  KORRIMAND_BINARY="Z:$<TARGET_FILE:korrimand>"
  KORRIMAND_WRITE_ARGUMENTS="Z:$<TARGET_FILE:korrimand-write-arguments>"
  KORRIMAND_VIRTUAL_DECK="Z:$<TARGET_FILE:korrimand-virtual-deck>")
add_dependencies(korrimand_tests korrimand korrimand-write-arguments korrimand-virtual-deck)
if(KORRIMAND_UNITY)
  set_target_properties(korrimand_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 10)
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
