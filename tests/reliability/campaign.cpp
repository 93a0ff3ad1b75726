/*
 * Reads the campaigns' scale and seed from the environment at each call, and passes on their
 * closing figures.
 */
#include "tests/reliability/campaign.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace reliability {

bool FullScale() {
  const char* scale = std::getenv("VELLUMCRAFT_RELIABILITY");
  return scale != nullptr && std::string(scale) == "full";
}

int Scaled(int bounded, int full) {
  return FullScale() ? full : bounded;
}

void ClosingLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (const char* bin = std::getenv("VELLUMCRAFT_BIN")) {
    // Opened for appending, so that each campaign adds its line to those before it.
    std::ofstream figures(std::string(bin) + "/../reliability-figures.txt", std::ios::app);
    figures << line << '\n';
  }
}

std::uint32_t CampaignSeed() {
  // Text that does not start with a number gives seed 0.
  if (const char* seed = std::getenv("VELLUMCRAFT_SEED"))
    return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
  return std::random_device{}();
}

}  // namespace reliability
