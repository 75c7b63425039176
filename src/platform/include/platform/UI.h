#pragma once
// Screen widgets in one include: canvases and layout, graphics, interactive
// widgets, scroll views, layout groups, the event system and widget tweens.
//
// Screens are prefab files. Widgets take their fields from the file; a
// screen's own component holds references to them (paths from the file's
// root) and binds the listeners in code when it is created:
//
//   { "name": "UILogo", "components": [{"type": "Canvas", "sortingOrder": 1}],
//     "children": [
//       {"name": "btnStart", "rect": {"anchoredPosition": [0, -200], "sizeDelta": [240, 90]},
//        "components": [{"type": "Image", "sprite": "ui/btn_green"},
//                       {"type": "Button", "colors": {"pressedColor": "#B0B0B0"}}],
//        "children": [{"name": "Text", "components": [
//          {"type": "Text", "text": "Start", "fontSize": 40, "alignment": "MiddleCenter",
//           "raycastTarget": false}]}]}]}
//
//   void UILogo::Awake() { btnStart->onClick.AddListener([this] { OnClickStart(); }); }
//
// "rect" is the RectTransform (anchors, pivot, sizeDelta, anchoredPosition in
// canvas units of the 640 x 1136 reference screen); an object without one
// fills its parent. Enumerations are written by name ("MiddleCenter",
// "Clamped", "FixedColumnCount"), colours as "#RRGGBB[AA]" or [r, g, b, a].
#include "platform/UICanvas.h"
#include "platform/UIEvent.h"
#include "platform/UIEventSystem.h"
#include "platform/UIGraphic.h"
#include "platform/UILayoutGroup.h"
#include "platform/UIScrollRect.h"
#include "platform/UISelectable.h"
#include "platform/UITween.h"
