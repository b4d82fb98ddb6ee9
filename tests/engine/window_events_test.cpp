// The window's focus as the game hears it: one call per real change, and a window off the
// screen counts as one without the focus.

#include "platform/window_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rendering.h"

namespace vm {
namespace {

TEST(WindowEvents, ReportsOnlyRealChangesOfFocusAndVisibility) {
    auto rs = RenderSystem::CreateHeadless();
    WindowEvents events(*rs);
    std::vector<bool> seen;
    events.onFocusChanged = [&](bool f) { seen.push_back(f); };
    events.NotifyFocus(true);  // already focused
    events.NotifyFocus(false);
    events.NotifyFocus(false);
    events.NotifyFocus(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    // Minimised while focused: the focus goes; given back while still minimised, nothing yet.
    seen.clear();
    events.NotifyVisible(false);
    EXPECT_FALSE(events.focused());
    events.NotifyFocus(false);
    events.NotifyFocus(true);
    events.NotifyVisible(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // Without a window there is nothing to pump.
    EXPECT_TRUE(events.Pump());
    EXPECT_EQ(events.changes(), 0);
}

}  // namespace
}  // namespace vm
