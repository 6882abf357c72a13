// Where the main window opens on a given screen, and what is kept of it.
#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace qimo::app {
namespace {

TEST(WindowPlacement, FirstOpeningFitsTheScreenCentredAndNoSmallerThanTheFloorWhereItFits) {
  struct Case {
    Rect area;
    Rect expected;
  };
  for (const Case& c : {
           // A 1366×768 laptop: 90% would be 1229×691, the floor 1280×720 wins.
           Case{{0, 0, 1366, 768}, {43, 24, 1280, 720}},
           // With a 32 px panel at the top the floor still fits.
           Case{{0, 32, 1366, 736}, {43, 40, 1280, 720}},
           // A large screen: the preferred size, well under 90%.
           Case{{0, 0, 2560, 1440}, {560, 270, 1440, 900}},
           // 1600×1000: 90% is exactly the preferred size.
           Case{{0, 0, 1600, 1000}, {80, 50, 1440, 900}},
           // A screen smaller than the floor: the whole work area, never beyond it.
           Case{{0, 0, 1024, 600}, {0, 0, 1024, 600}},
           // A second monitor to the right.
           Case{{1920, 0, 1366, 768}, {1963, 24, 1280, 720}},
       }) {
    const WindowPlacement placed = initial_placement(c.area);
    EXPECT_EQ(placed.frame, c.expected) << c.area.width << "x" << c.area.height;
    EXPECT_FALSE(placed.maximized);
    EXPECT_LE(placed.frame.x + placed.frame.width, c.area.x + c.area.width);
    EXPECT_LE(placed.frame.y + placed.frame.height, c.area.y + c.area.height);
  }
}

TEST(WindowPlacement, ReopensWhereItWasLeftAndPullsAStrayWindowBackOntoTheScreen) {
  const Rect laptop{0, 0, 1366, 768};
  const WindowPlacement left{{30, 20, 1300, 730}, false};
  EXPECT_EQ(restored_placement(left, laptop), left);
  EXPECT_EQ(restored_placement(WindowPlacement{{5, 6, 1300, 730}, true}, laptop).maximized, true);
  // Kept on a larger screen, opened on the laptop: shrunk and moved inside.
  EXPECT_EQ(restored_placement(WindowPlacement{{1500, 900, 1800, 1000}, false}, laptop).frame,
            (Rect{0, 0, 1366, 768}));
  // Too small to use: raised to the floor.
  EXPECT_EQ(restored_placement(WindowPlacement{{10, 10, 200, 100}, false}, laptop).frame,
            (Rect{10, 10, 1280, 720}));
  EXPECT_EQ(restored_placement(std::nullopt, laptop), initial_placement(laptop));
}

TEST(WindowPlacement, KeptTextRoundTripsAndAnythingElseIsIgnored) {
  const WindowPlacement placement{{-8, 40, 1280, 720}, true};
  EXPECT_EQ(parse_placement(placement_text(placement)), placement);
  for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "1 2 0 720 0", "a b c d e", "1 2 3 4 0 extra",
                          "0 0 999999 720 0"}) {
    EXPECT_FALSE(parse_placement(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace qimo::app
