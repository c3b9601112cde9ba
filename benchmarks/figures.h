#pragma once
// What the figure files share: the clock, the process's allocation count and an
// engine set up as the game sets it up.
#include <atomic>
#include <chrono>
#include <memory>

#include "benchmarks/report.h"
#include "platform/engine.h"

namespace figures {

/// Every allocation of the process, counted by the replaced operator new.
extern std::atomic<long> g_allocations;

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using kick::bench::Figure;
using kick::bench::Median;
using kick::bench::Report;

/// An engine with the game's components, its assets and seed 7.
std::unique_ptr<kick::Engine> MakeEngine();
/// Presses the person's move handler as the on-screen arrows do (-1, 0 or 1).
void MovePlayer(kick::Engine& e, int dir);

// The figures, in the order main prints them.
void EngineFrameVsBox2D();  // figures_engine.cpp
void HeadlessMatch();       // figures_match.cpp
void DrawnFrame();          // figures_drawing.cpp
void FirstFrames();         // figures_drawing.cpp
void ScreenshotFigure();    // figures_drawing.cpp

}  // namespace figures
