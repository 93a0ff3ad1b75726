// What the benchmarks share for one run: the files, and objects made once
// and kept (open windows, the X server) until the run ends, last made
// first gone, all before the application object.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_files.h"

namespace bench {

class Environment {
 public:
  explicit Environment(const std::filesystem::path& base);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The environment of the running benchmarks.
  static Environment& Get();

  BenchFiles& Files() { return files_; }

  template <class T>
  T& Keep(const std::string& name, const std::function<std::shared_ptr<T>()>& make) {
    for (const auto& [kept, object] : kept_) {
      if (kept == name) return *static_cast<T*>(object.get());
    }
    std::shared_ptr<T> made = make();
    T& result = *made;
    kept_.emplace_back(name, std::move(made));
    return result;
  }

 private:
  BenchFiles files_;
  std::vector<std::pair<std::string, std::shared_ptr<void>>> kept_;
};

}  // namespace bench
