// Where the main window opens: the first time at most 90% of the screen's work
// area, centred, yet at least 1280×720 where the screen has the room; after
// that where the user left it (size, position, maximised), kept inside the
// work area. Platform-free: the host supplies the work area and the storage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qimo::app {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct WindowPlacement {
  Rect frame;
  bool maximized = false;
  bool operator==(const WindowPlacement&) const = default;
};

struct SizeLimits {
  int preferred_width = 1440;
  int preferred_height = 900;
  int min_width = 1280;
  int min_height = 720;
  int max_share_percent = 90;
};

// The smallest size the window may take on this work area.
Rect minimum_size(const Rect& work_area, const SizeLimits& limits = {});

// The first opening on this work area.
WindowPlacement initial_placement(const Rect& work_area, const SizeLimits& limits = {});

// The remembered placement fitted into today's work area (a screen may have
// shrunk since), or the first opening when nothing usable was kept.
WindowPlacement restored_placement(const std::optional<WindowPlacement>& kept,
                                   const Rect& work_area, const SizeLimits& limits = {});

// "x y width height maximized" and back; nullopt for anything else.
std::string placement_text(const WindowPlacement& placement);
std::optional<WindowPlacement> parse_placement(std::string_view text);

}  // namespace qimo::app
