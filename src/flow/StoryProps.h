#pragma once
// Small components that level resources use: props with three looks, the
// character placeholders that become the skins in use, the timeline's end
// marker, the typing story caption, and a table-reload key for development.
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Tween.h"

namespace ib {

class Prefab;
class Text;
class PlayableDirector;

/// A prop with a look before play, one during play and one for the win.
class Story : public Component {
 public:
  Ref<GameObject> start, playing, win;

  void Begin();    ///< before play: `start` shown, the others hidden
  void Playing();  ///< after the first stroke
  void Win();      ///< the level is won
};

/// A character placeholder: when the level starts it is replaced by the
/// template of the boy or girl skin in use, so bought skins appear everywhere.
class PrefabInstance : public Component {
 public:
  /// The template used when no skin template applies.
  std::shared_ptr<Prefab> prefab;
  /// x of the boy's run force set on the new instance; its sign is his first direction.
  float forcValue = 0;
  /// x scale of the girl's visual (1, or -1 to mirror her).
  int girlDir = 1;

  /// The skin template for a placeholder tagged "Player" (boy) or "Finish"
  /// (girl), else `prefab`.
  std::shared_ptr<Prefab> GetPrefab() const;
  /// Replaces the children by an instance of GetPrefab().
  void Rebuild();
  GameObject* prefabObj() const { return _prefabObj.get(); }

 private:
  Ref<GameObject> _prefabObj;
};

/// Ends a level or a story when the level's timeline activates its object.
class TimeLineEvent : public Component {
 public:
  enum class TIMELINEEVENT { END = 0 };
  TIMELINEEVENT Event = TIMELINEEVENT::END;

  void Start() override { _listen = true; }
  void OnEnable() override;

 private:
  bool _listen = false;
};

/// Types a story caption letter by letter while the timeline waits; a tap
/// completes the caption, the next tap resumes the story.
class TextPrint : public Component {
 public:
  Ref<GameObject> next;  ///< the continue mark, shown when the caption is complete
  Ref<PlayableDirector> timeline;
  float duration = 1;  ///< seconds to type the whole caption

  void Awake() override;
  void Start() override { _listen = true; }
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void HandleMouseDown();
  bool typing() const { return _tweener != nullptr; }

 private:
  Ref<Text> _text;
  std::string _strText;
  bool _listen = false;
  TweenPtr _tweener;
  bool _isMouseDown = false;
};

/// Development aid: holding R reloads the tab tables, at most every 2 seconds.
class KeyboardControl : public Component {
 public:
  void Update() override;

 private:
  float _lastInputTime = 0;
};

}  // namespace ib
