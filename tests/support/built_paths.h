#pragma once

// Where this build put the programs the tests start and where the files they read are. Defined in
// one file the build generates, so that no other test file holds a path of this machine: a second
// clone compiles them to the same objects and finds them in the compiler cache.
namespace korrimand::test::built {

extern const char* const program;                   // korrimand with the fixture firmware image
extern const char* const program_without_firmware;  // korrimand carrying no image
extern const char* const product_program;           // korrimand as this build configured it
extern const char* const product_firmware;          // the version of the image it carries, or ""
extern const char* const firmware_checker;
extern const char* const virtual_deck;
extern const char* const write_arguments;
extern const char* const list_fds;
extern const char* const test_data;   // tests/data
extern const char* const source_dir;  // src

}  // namespace korrimand::test::built
