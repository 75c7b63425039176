#pragma once
// Screen widgets in one include: canvases and layout, graphics, interactive
// widgets, scroll views, layout groups, the event system and widget tweens.
#include "platform/UICanvas.h"
#include "platform/UIEvent.h"
#include "platform/UIEventSystem.h"
#include "platform/UIGraphic.h"
#include "platform/UILayoutGroup.h"
#include "platform/UIScrollRect.h"
#include "platform/UISelectable.h"
#include "platform/UITween.h"
