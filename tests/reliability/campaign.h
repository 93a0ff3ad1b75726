// Scale and figures shared by the campaigns. Every campaign runs small by
// default, so that `make test` stays quick; VELLUMCRAFT_RELIABILITY=full
// asks for the counts the figures are promised at.
#pragma once

#include <cstdint>
#include <string>

namespace reliability {

bool FullScale();
// bounded normally, full under VELLUMCRAFT_RELIABILITY=full.
int Scaled(int bounded, int full);

// The campaign's one closing line: printed, and added to
// $VELLUMCRAFT_BIN/../reliability-figures.txt for the make target to show.
void ClosingLine(const std::string& line);

// Seed for a campaign: VELLUMCRAFT_SEED when given, so a failing run can be
// repeated, else a fresh one. Printed with the closing line by the caller.
std::uint32_t CampaignSeed();

}  // namespace reliability
