#include "platform/platform.h"

#include <utility>

namespace platform {
namespace {

Services& Current() {
  static Services services = QtServices();
  return services;
}

}  // namespace

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
               unsigned style) {
  return Current().messageBox(owner, text, caption, style);
}

std::uint32_t GetCurrentTime() {
  return Current().currentTime();
}

bool PeekMessage(unsigned flags) {
  return Current().peekMessage(flags);
}

void PostQuitMessage(int exitCode) {
  Current().postQuitMessage(exitCode);
}

ScopedServices::ScopedServices(Services replacement) : previous_(Current()) {
  Services& current = Current();
  if (replacement.messageBox) current.messageBox = std::move(replacement.messageBox);
  if (replacement.currentTime) current.currentTime = std::move(replacement.currentTime);
  if (replacement.peekMessage) current.peekMessage = std::move(replacement.peekMessage);
  if (replacement.postQuitMessage) current.postQuitMessage = std::move(replacement.postQuitMessage);
}

ScopedServices::~ScopedServices() {
  Current() = std::move(previous_);
}

}  // namespace platform
