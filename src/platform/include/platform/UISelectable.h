#pragma once
// Interactive widgets: buttons, toggles (with optional groups), sliders and
// input fields. Each tints its target graphic by state (normal, highlighted
// under the mouse, pressed, disabled) and is disabled by an interactable flag
// or by a canvas group above it that is not interactable.
#include <string>

#include "platform/UIEvent.h"
#include "platform/UIEventSystem.h"
#include "platform/UIGraphic.h"

namespace ib {

/// Colours of the tint transition; the target graphic's tint fades to the
/// state's colour × colorMultiplier over fadeDuration seconds of real time.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint };
  enum class State { Normal, Highlighted, Pressed, Disabled };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  /// The graphic the transition tints (usually the widget's own image).
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  /// Interactable, active and enabled, and no canvas group above forbids it.
  bool IsInteractable() const;
  State currentState() const;
  bool isPointerDown() const { return pointerDown_; }
  bool isPointerInside() const { return pointerInside_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect() override {}
  void OnDeselect() override {}

 protected:
  /// Fades the tint to the current state (instant skips the fade).
  void ApplyState(bool instant);

 private:
  friend struct SelectableFields;
  bool interactable_ = true;
  bool pointerDown_ = false;
  bool pointerInside_ = false;
  State shown_ = State::Normal;
  bool shownValid_ = false;
};

/// Runs onClick when a press is released over it.
class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  /// Clicks the button from code (does nothing when not interactable).
  void Press();
};

class Toggle;

/// At most one toggle of the group is on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  /// Turns the others off when `t` turns on.
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> toggles() const;
  void SetAllTogglesOff(bool sendCallback = true);
};

/// An on/off switch; its check graphic is shown while on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  /// Shown while on (faded by alpha, so it can still be an authored image).
  Ref<Graphic> graphic;
  Ref<ToggleGroup> group;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  /// Sets the value; listeners run when it changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;

 private:
  friend struct ToggleFields;
  void Set(bool on, bool notify);
  void ShowGraphic(bool instant);
  bool isOn_ = false;
};

/// A value between min and max, dragged along the slider's rectangle (or the
/// handle's parent rectangle). The fill's and the handle's anchors follow the value.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Ref<GameObject> fillRect;
  Ref<GameObject> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  /// Clamps (and rounds for whole numbers); listeners run when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void OnEnable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnDrag(PointerEventData& e) override;

 private:
  friend struct SliderFields;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(Vector2 screen);
  float value_ = 0;
  Vector2 offset_;  // where the handle was grabbed, so it does not jump
};

/// A one-line text box: focused by a press, it takes typed text from the
/// keyboard (Input::inputString), Backspace deletes, Return or a press
/// elsewhere ends the edit.
class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

  Ref<Text> textComponent;
  /// Shown while the text is empty.
  Ref<Graphic> placeholder;
  /// Maximum number of characters (code points); 0 is no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  UIEvent<const std::string&> onValueChanged;
  /// Runs when the edit ends (Return, a press elsewhere, deselect), with the text.
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  /// Sets the text (cut to the limit); onValueChanged runs when it changes.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnPointerClick(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnUpdateSelected() override;
  /// Appends typed text as a keyboard would (filtered by the content type and limit).
  void Append(const std::string& typed);
  void Backspace();

 private:
  friend struct InputFieldFields;
  void Set(const std::string& t, bool notify);
  void UpdateLabel();
  bool Accepts(char32_t c) const;
  std::string text_;
  bool focused_ = false;
};

}  // namespace ib
