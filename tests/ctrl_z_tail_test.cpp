/*
 * Checks how the count of lines after a Ctrl-Z and two flags become the number of the line it
 * stands on, and the sentence that says what it cuts off.
 */
#include "run/ctrl_z_tail.h"

#include <gtest/gtest.h>

namespace vold {
namespace {

TEST(CtrlZLine, IsTheNextLineWhenTheCtrlZOpensItAndNoneWithoutLinesAfterIt) {
  EXPECT_EQ(CtrlZLine({3, true, true}, 9), 10u);
  EXPECT_EQ(CtrlZLine({3, true, false}, 9), 9u);
  EXPECT_EQ(CtrlZLine({0, true, true}, 9), 0u);   // only the marks of a DOS end
  EXPECT_EQ(CtrlZLine({3, false, true}, 9), 0u);  // not reached
  EXPECT_EQ(CtrlZLine({1, true, true}, 0), 1u);   // a Ctrl-Z that opens the file
}

TEST(CtrlZEndsText, SaysWhatTheCtrlZCutsOff) {
  EXPECT_EQ(CtrlZAtLineText(6, "the image", {35, true, true}),
            "a Ctrl-Z at line 6 ends the image; 35 lines follow it");
  EXPECT_EQ(CtrlZAtLineText(18, "the file", {1, true, false}, "read"),
            "a Ctrl-Z at line 18 ends the file; 1 line follows it, which is not read");
  // The last argument goes in right after "not", its trailing blank included, so a caller can add
  // a path to the sentence.
  EXPECT_EQ(
      CtrlZEndsText("after the end-of-file record", "the image", {2, true, false}, "copied to "),
      "a Ctrl-Z after the end-of-file record ends the image; 2 lines follow it, which are "
      "not copied to ");
}

}  // namespace
}  // namespace vold
