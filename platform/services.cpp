#include <chrono>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace platform {
namespace {

int ShowNoBox(QWidget* /*owner*/, const std::string& /*text*/, const std::string& /*caption*/,
              unsigned /*style*/) {
  // No toolkit, so no one to ask.
  return 0;
}

std::uint32_t SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool PollWithoutDispatch(unsigned /*flags*/) {
  // Nothing is dispatched, so the windows stay as they are; the sleep keeps a
  // five-second busy pause from burning a core.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return false;
}

void NoLoopToQuit(int /*exitCode*/) {}

// Copies the set members of from over into.
void Overlay(Services& into, Services from) {
  if (from.messageBox) into.messageBox = std::move(from.messageBox);
  if (from.currentTime) into.currentTime = std::move(from.currentTime);
  if (from.peekMessage) into.peekMessage = std::move(from.peekMessage);
  if (from.postQuitMessage) into.postQuitMessage = std::move(from.postQuitMessage);
}

// The installed services, every member set, under the members the scopes in
// force replace.
struct Table {
  Services installed = DefaultServices();
  Services scoped;
};

Table& TheTable() {
  static Table table;
  return table;
}

template <typename Member>
const Member& InForce(Member Services::*member) {
  const Table& table = TheTable();
  const Member& scoped = table.scoped.*member;
  return scoped ? scoped : table.installed.*member;
}

}  // namespace

Services DefaultServices() {
  return Services{ShowNoBox, SteadyMilliseconds, PollWithoutDispatch, NoLoopToQuit};
}

void InstallServices(Services services) {
  Overlay(TheTable().installed, std::move(services));
}

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
               unsigned style) {
  // A box runs a nested loop, in which the services may be replaced: the call
  // keeps its own copy.
  const auto messageBox = InForce(&Services::messageBox);
  return messageBox(owner, text, caption, style);
}

std::uint32_t GetCurrentTime() {
  return InForce(&Services::currentTime)();
}

bool PeekMessage(unsigned flags) {
  return InForce(&Services::peekMessage)(flags);
}

void PostQuitMessage(int exitCode) {
  const auto& postQuitMessage = InForce(&Services::postQuitMessage);
  postQuitMessage(exitCode);
}

ScopedServices::ScopedServices(Services replacement) : previous_(TheTable().scoped) {
  Overlay(TheTable().scoped, std::move(replacement));
}

ScopedServices::~ScopedServices() {
  TheTable().scoped = std::move(previous_);
}

}  // namespace platform
