// What the window benchmarks share: a shown EditorWindow with a file open
// through its own File Open, message boxes answered without a person (any
// box at all means that a command did not do what it is timed for), and
// the clock of the timed commands.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

class EditorWindow;

namespace bench {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

// How many boxes have been shown since the run began.
int BoxesShown();

// A shown window with path open, for one benchmark; none, and the
// benchmark failed, when the file was left open or would not open.
std::unique_ptr<EditorWindow> WindowOn(benchmark::State& state, const std::string& path);

// Presses one of the window's buttons.
void Click(EditorWindow& window, int id);

// Save of a number the file does not hold yet, timed alone: the key-only
// look, the insert, the form made ready for the next number, and with
// withList the Records window kept up to date; numbers from 0 up, given
// back after the loop.
void TimedSaves(benchmark::State& state, bool withList);

// The largest read file, which the window benchmarks read.
const std::string& ReadFile();

}  // namespace bench
