#pragma once
// How the figure programs print: every figure on one line beside its budget,
// and a count of the budgets missed for the closing line.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kick::bench {

inline int g_failed = 0;

inline void Figure(const char* name, double value, const char* unit, const char* budget, bool holds) {
  std::printf("%-58s %12.3f %-4s budget %-12s %s\n", name, value, unit, budget, holds ? "holds" : "MISSED");
  if (!holds) ++g_failed;
}

inline void Report(const char* name, double value, const char* unit) {
  std::printf("%-58s %12.3f %s\n", name, value, unit);
}

/// The median (upper median of an even count); 0 for no values.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace kick::bench
