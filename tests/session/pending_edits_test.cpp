// Pending edits carried onto newer settings of the mouse, field by field.
#include "session/pending_edits.h"

#include <gtest/gtest.h>

#include "config/mouse_config.h"

namespace qm4::session {
namespace {

TEST(PendingEditsTest, EditedFieldsStayAndTheRestFollowsTheMouse) {
  MouseConfig base;
  LoadDefaultConfig(base);
  MouseConfig edited = base;
  edited.pollingDivisor = 16;
  edited.cpi[2].x = 1234;
  edited.button[3].code = 0x42;
  MouseConfig mouse = base;
  mouse.liftOffDistance = 2;
  mouse.cpi[1].x = 999;
  mouse.pollingDivisor = 4;  // the user's edit wins where both changed

  MouseConfig merged = mouse;
  KeepPendingEdits(base, edited, merged);

  MouseConfig expected = mouse;
  expected.pollingDivisor = 16;
  expected.cpi[2] = edited.cpi[2];
  expected.button[3] = edited.button[3];
  EXPECT_EQ(merged, expected);
}

}  // namespace
}  // namespace qm4::session
