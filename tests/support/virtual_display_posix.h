#pragma once
// An X server of the test's own (Xvfb) on a free display number, stopped with the object.

#include <memory>
#include <string>

#include "support/process.h"

namespace korrimand::test {

class VirtualDisplay {
 public:
  /// Starts Xvfb; `started()` tells whether its socket appeared.
  VirtualDisplay();
  [[nodiscard]] bool started() const { return started_; }
  /// ":N", for DISPLAY.
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<BackgroundProcess> server_;
  bool started_ = false;
};

}  // namespace korrimand::test
