/*
 * Registers the one current environment for Get(), which aborts when there is none.
 */
#include "environment.h"

#include <cstdlib>

namespace bench {
namespace {

Environment* current = nullptr;

}  // namespace

Environment::Environment(const std::filesystem::path& base) : files_(base) {
  current = this;
}

Environment::~Environment() {
  // A vector's own destructor promises no order, so the newest is popped first, while Get() still
  // works.
  while (!kept_.empty())
    kept_.pop_back();
  current = nullptr;
}

Environment& Environment::Get() {
  if (current == nullptr) std::abort();
  return *current;
}

}  // namespace bench
