#pragma once
// The fuzz targets are one program, korrimand-fuzz, which runs the target its name says: the build
// links it once and puts a link to it under each target's name (fuzz/ics, fuzz/vdeck, ...), so each
// runs, reproduces and reports as a program of its own. Each fuzz/NAME_fuzz.cpp defines its entry with
// KORRIMAND_FUZZ_TARGET(NAME), which is what libFuzzer's LLVMFuzzerTestOneInput would be.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korrimand::fuzz {

using TargetEntry = int (*)(const std::uint8_t* data, std::size_t size);

/// Enters a target in the program's table (from a static initialiser: see the macro).
struct TargetRegistration {
  TargetRegistration(std::string_view name, TargetEntry entry);
};

}  // namespace korrimand::fuzz

#define KORRIMAND_FUZZ_TARGET(name)                                                           \
  static int fuzz_##name(const std::uint8_t* data, std::size_t size);                         \
  static const ::korrimand::fuzz::TargetRegistration registration_##name(#name, fuzz_##name); \
  static int fuzz_##name(const std::uint8_t* data, std::size_t size)
