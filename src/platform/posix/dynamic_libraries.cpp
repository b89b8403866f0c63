/*
 * Loads each listed library with dlopen and looks symbols up across them in list order, so the
 * earliest library that has a name wins.
 */
#include "platform/posix/dynamic_libraries.h"

#include <dlfcn.h>

namespace korrimand::platform {

Result<std::vector<void*>> open_libraries(std::initializer_list<const char*> files) {
  std::vector<void*> libraries;
  for (const char* file : files) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    // Stops at the first failure; libraries opened before it stay loaded.
    if (library == nullptr) return fail("cannot load {} ({})", file, dlerror());
    libraries.push_back(library);
  }
  return libraries;
}

Result<void*> find_symbol(const std::vector<void*>& libraries, const char* name) {
  for (void* library : libraries) {
    if (void* symbol = dlsym(library, name)) return symbol;
  }
  return fail("the loaded libraries have no {}", name);
}

}  // namespace korrimand::platform
