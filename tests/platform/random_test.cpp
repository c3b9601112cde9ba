// The random source: ranges stay in bounds, seeds repeat.
#include <gtest/gtest.h>

#include "platform/random.h"

namespace kick {
namespace {

TEST(RandomSource, RangesStayInBoundsAndReachBothEnds) {
  Random r(42);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    // The upper bound is excluded, so 6 is the largest value Range(3, 7) may return.
    const int v = r.Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    sawMin |= v == 3;
    sawMax |= v == 6;
  }
  EXPECT_TRUE(sawMin && sawMax);
  // A range without room returns its lower bound: {5, 5} and the reversed {5, 2} both give 5. {0,
  // 1} holds just the value 0.
  for (auto [lo, hi] : {std::pair{0, 1}, std::pair{5, 5}, std::pair{5, 2}}) EXPECT_EQ(r.Range(lo, hi), lo);
  for (int i = 0; i < 2000; ++i) {
    const float f = r.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
}

TEST(RandomSource, TheSameSeedGivesTheSameDraws) {
  Random a(7), b(7), c(8);
  std::vector<int> da, db, dc;
  for (int i = 0; i < 20; ++i) {
    da.push_back(a.Range(0, 1000));
    db.push_back(b.Range(0, 1000));
    dc.push_back(c.Range(0, 1000));
  }
  EXPECT_EQ(da, db);
  // Whole sequences are compared because single draws from different seeds may coincide.
  EXPECT_NE(da, dc);
}

}  // namespace
}  // namespace kick
