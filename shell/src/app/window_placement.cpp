/*
 * Computes where the main window opens and converts that placement to and from one line of text. A
 * first opening is sized from the preferred size, a share of the work area and a minimum; a kept
 * placement is resized and moved until it lies inside the current work area. Both paths take their
 * lower bound from minimum_size, which shrinks on small screens. All functions are pure, so the
 * caller does the storing.
 */
#include "app/window_placement.h"

#include <algorithm>
#include <sstream>

namespace qimo::app {

namespace {

int share(int whole, int percent) {
  return whole * percent / 100;
}

// A size between the limits, and never beyond the work area itself.
int fit(int wanted, int smallest, int room) {
  // The room is applied last, so it wins over the minimum when the two conflict.
  return std::min(std::max(wanted, smallest), room);
}

}  // namespace

Rect minimum_size(const Rect& work_area, const SizeLimits& limits) {
  return {0, 0, std::min(limits.min_width, work_area.width),
          std::min(limits.min_height, work_area.height)};
}

WindowPlacement initial_placement(const Rect& work_area, const SizeLimits& limits) {
  const Rect least = minimum_size(work_area, limits);
  // The minimum is applied after the share and may exceed it. On a 1366×768 work area 90% is
  // 1229×691, which the minimum raises to 1280×720, placed 43 from the left and 24 from the top.
  const int width =
      std::max(std::min(limits.preferred_width, share(work_area.width, limits.max_share_percent)),
               least.width);
  const int height =
      std::max(std::min(limits.preferred_height, share(work_area.height, limits.max_share_percent)),
               least.height);
  return {{work_area.x + (work_area.width - width) / 2,
           work_area.y + (work_area.height - height) / 2, width, height},
          false};
}

WindowPlacement restored_placement(const std::optional<WindowPlacement>& kept,
                                   const Rect& work_area, const SizeLimits& limits) {
  if (!kept || kept->frame.width <= 0 || kept->frame.height <= 0) {
    return initial_placement(work_area, limits);
  }
  const Rect least = minimum_size(work_area, limits);
  Rect frame = kept->frame;
  frame.width = fit(frame.width, least.width, work_area.width);
  frame.height = fit(frame.height, least.height, work_area.height);
  // std::clamp needs its lower bound not to exceed the upper one, which holds because the size was
  // fitted to the work area first. With a work area 1920 wide starting at 0, a 1440-wide window
  // kept at x 2500 moves to 480.
  frame.x = std::clamp(frame.x, work_area.x, work_area.x + work_area.width - frame.width);
  frame.y = std::clamp(frame.y, work_area.y, work_area.y + work_area.height - frame.height);
  return {frame, kept->maximized};
}

std::string placement_text(const WindowPlacement& placement) {
  std::ostringstream out;
  out << placement.frame.x << ' ' << placement.frame.y << ' ' << placement.frame.width << ' '
      << placement.frame.height << ' ' << (placement.maximized ? 1 : 0);
  return out.str();
}

std::optional<WindowPlacement> parse_placement(std::string_view text) {
  std::istringstream in{std::string(text)};
  WindowPlacement placement;
  int maximized = 0;
  // Extraction also fails on a number too large for int, so such text is refused as well.
  if (!(in >> placement.frame.x >> placement.frame.y >> placement.frame.width >>
        placement.frame.height >> maximized)) {
    return std::nullopt;
  }
  std::string rest;
  // Anything but white space after the fifth number makes the whole text invalid.
  if (in >> rest || (maximized != 0 && maximized != 1)) return std::nullopt;
  if (placement.frame.width <= 0 || placement.frame.height <= 0) return std::nullopt;
  // The position has no such limit here, as restored_placement clamps it anyway.
  if (placement.frame.width > 100000 || placement.frame.height > 100000) return std::nullopt;
  placement.maximized = maximized == 1;
  return placement;
}

}  // namespace qimo::app
