/*
 * Starts one scripted session and checks its first screen: the status row, that row's attribute,
 * row 25 and the cursor row.
 */
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

TEST(ScenarioHarness, StatusLineDrawnOnSessionPage) {
  Scenario t;
  t.startSession();
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  EXPECT_EQ(t.console.cell(1, 24, 2).attribute, 0x70);
  t.expectRow(25, "+");
  EXPECT_EQ(t.console.cursorRow(), 1);
}

}  // namespace
}  // namespace yarnwick::testing
