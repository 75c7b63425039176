/*
 * Registers five level components under the names and field keys resources use, and gives them
 * their behaviour. TimeLineEvent and TextPrint act when their object is enabled, but ignore any
 * enable that comes before Start has set _listen. An enabled caption pauses its timeline and lets
 * a tween grow the text; presses polled in Update first complete the caption, then resume the
 * timeline. The controller, level and hooks are looked up at the moment of use, and a null one is
 * skipped.
 */
#include "flow/StoryProps.h"

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "flow/LevelBodies.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Timeline.h"
#include "platform/UIGraphic.h"

namespace ib {

namespace {

RegisterComponent<Story> regStory("Story", [](auto& f) {
  f.Field("start", &Story::start);
  f.Field("playing", &Story::playing);
  f.Field("win", &Story::win);
});

RegisterComponent<PrefabInstance> regPrefabInstance("PrefabInstance", [](auto& f) {
  f.Field("prefab", &PrefabInstance::prefab);
  f.Field("forcValue", &PrefabInstance::forcValue);
  f.Field("girlDir", &PrefabInstance::girlDir);
});

RegisterComponent<TimeLineEvent> regTimeLineEvent("TimeLineEvent", [](auto& f) {
  // END is the only value, and OnEnable does not look at Event; a second value would need a branch
  // there.
  f.Enum("Event", &TimeLineEvent::Event, {{"END", TimeLineEvent::TIMELINEEVENT::END}});
});

RegisterComponent<TextPrint> regTextPrint("TextPrint", [](auto& f) {
  f.Field("next", &TextPrint::next);
  f.Field("timeline", &TextPrint::timeline);
  f.Field("duration", &TextPrint::duration);
});

RegisterComponent<KeyboardControl> regKeyboardControl("KeyboardControl");

void Show(const Ref<GameObject>& go, bool show) {
  if (go) go->SetActive(show);
}

// Captions are UTF-8: count and cut them by code points, never inside one.
int CodePointCount(const std::string& s) {
  // UTF-8 continuation bytes look like 10xxxxxx, so counting the others counts characters: the
  // bytes 61 C3 A9 give 2.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string FirstCodePoints(const std::string& s, int count) {
  if (count <= 0) return {};
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // seen advances on lead bytes only. For the bytes 61 C3 A9 62 and count 2, the lead byte at
    // index 3 finds seen at 2, so the first three bytes are returned.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) return s.substr(0, i);
  }
  return s;
}

}  // namespace

// ---- Story ------------------------------------------------------------------

void Story::Begin() {
  // Each of the three methods sets all three looks, so they may be called in any order.
  Show(start, true);
  Show(playing, false);
  Show(win, false);
}

void Story::Playing() {
  Show(playing, true);
  Show(start, false);
  Show(win, false);
}

void Story::Win() {
  Show(win, true);
  Show(start, false);
  Show(playing, false);
}

// ---- PrefabInstance -----------------------------------------------------------

std::shared_ptr<Prefab> PrefabInstance::GetPrefab() const {
  GameController* c = GameController::Instance.get();
  const GameConfig* config = c ? c->gameConfig() : nullptr;
  std::string skinPath;
  if (config && CompareTag("Player")) {
    int index = DataMgr::GetCurUseItemIndex(0);
    const auto& boys = config->categories.boy;
    // An index outside the list leaves the path empty, which ends in the fallback to prefab; so
    // does a skin that fails to load.
    if (index >= 0 && index < static_cast<int>(boys.size())) skinPath = boys[index].prefab.path;
  } else if (config && CompareTag("Finish")) {
    int index = DataMgr::GetCurUseItemIndex(1);
    const auto& girls = config->categories.girl;
    if (index >= 0 && index < static_cast<int>(girls.size())) skinPath = girls[index].prefab.path;
  }
  if (!skinPath.empty())
    if (auto skin = Prefab::Load(skinPath)) return skin;
  return prefab;
}

void PrefabInstance::Rebuild() {
  // The old children go before the template is looked up, so without a template the placeholder
  // stays empty. The loop ends only because DestroyImmediate unlinks each child at once.
  GameObject* self = gameObject();
  while (!self->children().empty()) DestroyImmediate(self->children().back().get());
  std::shared_ptr<Prefab> tmpl = GetPrefab();
  if (!tmpl || !tmpl->root()) {
    Log::Error("PrefabInstance '", self->Path(), "': no template to place");
    return;
  }
  GameObject* obj = tmpl->Instantiate(self);
  if (!obj) return;
  obj->transform()->localPosition = Vector3(0, 0, 0);
  _prefabObj = obj;
  // The instance itself decides, not the tag: one with a girl visual is mirrored by girlDir, any
  // other gets the run force.
  if (GameObject* girl = FindGirlVisual(obj)) {
    girl->transform()->localScale = Vector3(static_cast<float>(girlDir), 1, 1);
  } else {
    SetRunForce(obj, forcValue);
  }
}

// ---- TimeLineEvent --------------------------------------------------------------

void TimeLineEvent::OnEnable() {
  if (!_listen) return;
  GameController* c = GameController::Instance.get();
  if (Level* l = c ? c->level() : nullptr) l->EndAnimation();
}

// ---- TextPrint ------------------------------------------------------------------

void TextPrint::Awake() { Show(next, false); }

void TextPrint::OnEnable() {
  if (!_listen) return;
  Log::Info("active");
  _text = GetComponent<Text>();
  if (!_text) {
    Log::Error("TextPrint '", gameObject()->Path(), "': no text widget on the object");
    return;
  }
  // The full caption must be read before the widget is cleared below.
  _strText = _text->text;
  if (timeline) timeline->Pause();
  _text->text.clear();
  // A tween left from an earlier enable would write to the same text as the new one.
  if (_tweener) _tweener->Kill();
  _tweener = nullptr;
  Ref<Text> text = _text;
  std::string full = _strText;
  auto tween = Tweens::To([text] { return text ? CodePointCount(text->text) : 0; },
                          [text, full](int v) {
                            // The tween runs over the number of visible characters: with 20
                            // characters and a duration of 1, a quarter second in, v is 5.
                            if (text) text->text = FirstCodePoints(full, v);
                          },
                          CodePointCount(full), duration, this);
  tween->SetEase(Ease::Linear);
  tween->OnComplete([this] {
    Log::Info("complete");
    Show(next, true);
    _tweener = nullptr;
  });
  _tweener = tween;
}

// A button still held when the object is enabled again counts as a new press.
void TextPrint::OnDisable() { _isMouseDown = false; }

void TextPrint::HandleMouseDown() {
  // A live tween means the caption is still being typed. This branch finishes it by hand, doing
  // what the completion callback would have done.
  if (_tweener) {
    _tweener->Kill();
    _tweener = nullptr;
    if (_text) _text->text = _strText;
    Show(next, true);
  } else {
    Log::Info("resume");
    if (timeline) timeline->Resume();
  }
}

void TextPrint::Update() {
  bool down = Input::GetMouseButton(0);
  // Only the change from up to down counts, so one long press cannot both complete the caption and
  // resume the timeline.
  if (down && !_isMouseDown) HandleMouseDown();
  _isMouseDown = down;
}

// ---- KeyboardControl --------------------------------------------------------------

void KeyboardControl::Update() {
  if (Time::time() < _lastInputTime || !Input::GetKey(Key::R)) return;
  // Holds the earliest time of the next reload, not the last press: R held at 10 s blocks further
  // reloads until 12 s.
  _lastInputTime = Time::time() + 2;
  if (auto& h = GameHooks::Get().tablesUnloadAll) h();
}

}  // namespace ib
