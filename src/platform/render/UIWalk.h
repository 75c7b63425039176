#pragma once
// The widget pass shared by pointer tests and drawing: every enabled graphic
// of every root canvas in draw order (bottom first), with its placement, the
// alpha of the canvas groups above it, whether it may block the pointer, and
// the clip of the masks above it.
#include <vector>

#include "platform/Render.h"
#include "platform/UI.h"

namespace ib::uiwalk {

struct Item {
  Ref<Graphic> graphic;  // null once destroyed by a handler of the same frame
  UILayout::Placement place;
  float alpha = 1;
  bool blocksRaycasts = true;
  bool clipped = false;
  Rect clip;  // screen pixels
};

void Collect(std::vector<Item>& out);
/// The same over root canvases already found this frame.
void Collect(std::vector<Item>& out, const std::vector<Canvas*>& roots);
/// True when `item` takes a pointer hit at the screen pixel.
bool Hits(const Item& item, Vector2 screen);
/// The topmost graphic that takes a hit at the screen pixel: what `Hits`
/// finds first reading Collect's list from its end, without making the list.
Graphic* TopHit(const std::vector<Canvas*>& roots, Vector2 screen);
/// Lays out and draws every canvas into the overlay list.
void Draw(DrawList& list);

}  // namespace ib::uiwalk
