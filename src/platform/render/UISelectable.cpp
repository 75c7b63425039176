// Selectable (state tints), Button, Toggle and ToggleGroup, Slider, InputField.
//
// Sections: registration · Selectable · Button · Toggle · Slider · InputField
#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace ib {

// ---- registration ----------------------------------------------------------

struct SelectableFields {
  // A template because each widget passes its own field list type; the derived widgets call this
  // first and then add their own fields.
  template <class F>
  static void Add(F& f) {
    f.Field("interactable", &Selectable::interactable_);
    f.Enum("transition", &Selectable::transition,
           {{"None", Selectable::Transition::None}, {"ColorTint", Selectable::Transition::ColorTint}});
    f.Custom(
        "colors",
        [](auto& s, const Json& j, LoadContext& ctx, std::string& err) { return ReadColors(s.colors, j, ctx, err); },
        [](auto& d, const auto& s) { d.colors = s.colors; });
    f.Field("targetGraphic", &Selectable::targetGraphic);
  }
  // { "normalColor": .., "highlightedColor": .., "pressedColor": .., "disabledColor": ..,
  //   "colorMultiplier": 1, "fadeDuration": 0.1 }, each key optional.
  static bool ReadColors(ColorBlock& b, const Json& j, LoadContext& ctx, std::string& err) {
    // The comma operator sets err and then returns false.
    if (!j.is_object()) return err = "expected an object of colours", false;
    // Works on a copy, so a bad key leaves the block untouched and keys that are absent keep their
    // present values.
    ColorBlock out = b;
    for (auto& [k, v] : j.items()) {
      Color* c = k == "normalColor"        ? &out.normalColor
                 : k == "highlightedColor" ? &out.highlightedColor
                 : k == "pressedColor"     ? &out.pressedColor
                 : k == "disabledColor"    ? &out.disabledColor
                                           : nullptr;
      bool ok;
      if (c)
        ok = FieldTraits<Color>::Read(v, *c, ctx, err);
      else if (k == "colorMultiplier")
        ok = FieldTraits<float>::Read(v, out.colorMultiplier, ctx, err);
      else if (k == "fadeDuration")
        ok = FieldTraits<float>::Read(v, out.fadeDuration, ctx, err);
      else
        return err = "unknown colour '" + k + "'", false;
      // Puts the key in front of the reader's message, so the error names the colour setting that
      // failed.
      if (!ok) return err = k + ": " + err, false;
    }
    b = out;
    return true;
  }
};

struct ToggleFields {
  static void Add(ComponentFields<Toggle>& f) {
    SelectableFields::Add(f);
    // Bound to the member itself, so loading does not pass through Set: no callback fires and the
    // group is not consulted.
    f.Field("isOn", &Toggle::isOn_);
    f.Field("graphic", &Toggle::graphic);
    f.Field("group", &Toggle::group);
  }
};

struct SliderFields {
  static void Add(ComponentFields<Slider>& f) {
    SelectableFields::Add(f);
    f.Field("fillRect", &Slider::fillRect);
    f.Field("handleRect", &Slider::handleRect);
    f.Enum("direction", &Slider::direction,
           {{"LeftToRight", Slider::Direction::LeftToRight},
            {"RightToLeft", Slider::Direction::RightToLeft},
            {"BottomToTop", Slider::Direction::BottomToTop},
            {"TopToBottom", Slider::Direction::TopToBottom}});
    f.Field("minValue", &Slider::minValue);
    f.Field("maxValue", &Slider::maxValue);
    f.Field("wholeNumbers", &Slider::wholeNumbers);
    f.Field("value", &Slider::value_);  // clamped when the slider is enabled
  }
};

struct InputFieldFields {
  static void Add(ComponentFields<InputField>& f) {
    SelectableFields::Add(f);
    f.Field("textComponent", &InputField::textComponent);
    f.Field("placeholder", &InputField::placeholder);
    // Loaded text may exceed characterLimit; OnEnable passes it through Set, which cuts it.
    f.Field("text", &InputField::text_);
    f.Field("characterLimit", &InputField::characterLimit);
    f.Enum("contentType", &InputField::contentType,
           {{"Standard", InputField::ContentType::Standard},
            {"IntegerNumber", InputField::ContentType::IntegerNumber},
            {"DecimalNumber", InputField::ContentType::DecimalNumber},
            {"Alphanumeric", InputField::ContentType::Alphanumeric}});
  }
};

static RegisterComponent<Button> kButtonReg("Button", [](auto& f) { SelectableFields::Add(f); });
static RegisterComponent<Toggle> kToggleReg("Toggle", [](auto& f) { ToggleFields::Add(f); });
static RegisterComponent<ToggleGroup> kGroupReg("ToggleGroup", [](auto& f) {
  f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
});
static RegisterComponent<Slider> kSliderReg("Slider", [](auto& f) { SliderFields::Add(f); });
static RegisterComponent<InputField> kInputReg("InputField", [](auto& f) { InputFieldFields::Add(f); });

// ---- Selectable ------------------------------------------------------------

void Selectable::Awake() {
  // A widget made in code tints its own graphic unless told otherwise.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyState(true); }

// Drops the pointer state so the widget does not come back pressed or highlighted, and gives the
// graphic back its untinted colour. Clearing shownValid_ makes the next Update apply a state even
// if it equals the last one shown.
void Selectable::OnDisable() {
  pointerDown_ = pointerInside_ = false;
  if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint)
    g->CrossFadeColor(Color::white(), 0, true, true);
  shownValid_ = false;
}

void Selectable::Update() {
  // A canvas group above may have changed what this widget allows.
  if (!shownValid_ || currentState() != shown_) ApplyState(false);
}

void Selectable::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // Without this, a widget switched off during a press would look pressed again once switched back
  // on. pointerInside_ is kept, so the highlight returns by itself.
  if (!on) pointerDown_ = false;
  ApplyState(false);
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

// The order sets the priority: disabled hides a press, and a press hides the highlight.
Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::ApplyState(bool instant) {
  // Recorded even when nothing is tinted; otherwise Update would see a difference and call this
  // again on every frame.
  shown_ = currentState();
  shownValid_ = true;
  Graphic* g = targetGraphic.get();
  if (!g || transition != Transition::ColorTint) return;
  Color c = shown_ == State::Disabled      ? colors.disabledColor
            : shown_ == State::Pressed     ? colors.pressedColor
            : shown_ == State::Highlighted ? colors.highlightedColor
                                           : colors.normalColor;
  // The multiplier scales alpha as well: with 0.5, an opaque colour fades to half opacity.
  float m = colors.colorMultiplier;
  g->CrossFadeColor({c.r * m, c.g * m, c.b * m, c.a * m}, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (IsInteractable())
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  // Set even when the widget is not interactable; currentState tests that first, so it still shows
  // as disabled.
  pointerDown_ = true;
  ApplyState(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
  pointerDown_ = false;
  ApplyState(false);
}

void Selectable::OnPointerEnter(PointerEventData& e) {
  pointerInside_ = true;
  ApplyState(false);
}

void Selectable::OnPointerExit(PointerEventData& e) {
  pointerInside_ = false;
  ApplyState(false);
}

// ---- Button ----------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) { Press(); }

// The interactable test sits here so that clicks and direct calls from code obey the same rule.
void Button::Press() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ----------------------------------------------------------------

std::vector<Toggle*> ToggleGroup::toggles() const {
  // Membership is whatever the toggles' group fields say at this moment. The search runs afresh on
  // each call, so there is no list to keep in step.
  std::vector<Toggle*> out;
  for (Toggle* t : FindObjectsOfType<Toggle>(true))
    if (t->group.get() == this) out.push_back(t);
  return out;
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn()) return true;
  return false;
}

// Expects the toggle passed in to have its isOn_ set already. Switching another one off goes
// through Toggle::Set, which asks AnyTogglesOn; finding the new one on, it lets the old one go
// off.
void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
  for (Toggle* t : toggles()) {
    if (t == on || !t->isOn()) continue;
    if (sendCallback)
      t->SetIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool keep = allowSwitchOff;
  // Lifts the keep-one-on rule for the loop, as the last toggle would otherwise switch itself back
  // on. The setting is restored afterwards.
  allowSwitchOff = true;
  for (Toggle* t : toggles()) {
    if (sendCallback)
      t->SetIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = keep;
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  bool before = isOn_;
  // Written before the group is asked, because AnyTogglesOn and NotifyToggleOn read this value.
  // When B is switched on while A is on, A goes off and reports first, then B reports.
  isOn_ = on;
  ToggleGroup* g = group.get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // In a group that must keep one on, the last one on cannot be switched off.
    if (isOn_ || (!g->allowSwitchOff && !g->AnyTogglesOn())) {
      // Clicking the single toggle that is on arrives here with isOn_ false and puts it back to
      // true. It then equals before, so no callback fires.
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  ShowGraphic(false);
  if (isOn_ != before && notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic(bool instant) {
  if (Graphic* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0 : 0.1f, true);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic(true);
}

void Toggle::OnPointerClick(PointerEventData&) {
  // Guards clicks alone; SetIsOn from code works on a disabled toggle too.
  if (!IsInteractable()) return;
  SetIsOn(!isOn_);
}

// ---- Slider ----------------------------------------------------------------

namespace {
int AxisOf(Slider::Direction d) {
  return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft ? 0 : 1;
}
// In these directions the value grows towards the low end of the axis, so positions are mirrored
// as 1 - t.
bool Reversed(Slider::Direction d) {
  return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
float Get(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAxis(Vector2& v, int axis, float x) { (axis == 0 ? v.x : v.y) = x; }
}  // namespace

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A range with min above max works: from 10 down to 0, a
  // value of 7.5 gives 0.25.
  if (std::fabs(maxValue - minValue) < 1e-6f) return 0;
  return Mathf::Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t)); }

void Slider::Set(float v, bool notify) {
  // Sorted because minValue may be the larger one, which would break the clamp.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = Mathf::Round(v);
  bool changed = v != value_;
  value_ = v;
  // Runs even when the value is unchanged, since the range or direction may differ from the last
  // time. It comes before the callback, so listeners find the visuals up to date.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  int axis = AxisOf(direction);
  float t = normalizedValue();
  bool rev = Reversed(direction);
  if (GameObject* fill = fillRect.get()) {
    Image* img = fill->GetComponent<Image>();
    // A filled image shows the amount by itself and keeps its rectangle; other fills are resized
    // through their anchors.
    if (img && img->type == Image::Type::Filled) {
      img->fillAmount = t;
    } else {
      RectTransform& rt = UILayout::RectOf(fill);
      // Starts as the whole parent and moves one edge. At t = 0.25 the fill covers 0..0.25 of the
      // axis, or 0.75..1 when reversed.
      Vector2 mn{0, 0}, mx{1, 1};
      if (rev)
        SetAxis(mn, axis, 1 - t);
      else
        SetAxis(mx, axis, t);
      rt.anchorMin = mn;
      rt.anchorMax = mx;
    }
  }
  if (GameObject* handle = handleRect.get()) {
    RectTransform& rt = UILayout::RectOf(handle);
    Vector2 mn{0, 0}, mx{1, 1};
    // Both anchors get the same value on the axis, which makes the handle sit at a point; across
    // the axis it spans the parent.
    SetAxis(mn, axis, rev ? 1 - t : t);
    SetAxis(mx, axis, rev ? 1 - t : t);
    rt.anchorMin = mn;
    rt.anchorMax = mx;
  }
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Brings a loaded value into range and places the visuals without telling listeners.
  Set(value_, false);
}

// The rectangle the pointer moves along: the handle's parent, else the fill's, else the slider.
static GameObject* TrackOf(const Slider& s) {
  // The anchors set in UpdateVisuals are fractions of the parent, so pointer positions must be
  // measured in that same rectangle.
  if (GameObject* h = s.handleRect.get(); h && h->parent()) return h->parent();
  if (GameObject* f = s.fillRect.get(); f && f->parent()) return f->parent();
  return s.gameObject();
}

void Slider::UpdateDrag(Vector2 screen) {
  GameObject* track = TrackOf(*this);
  Vector2 local;
  if (!UILayout::ScreenToLocal(track, screen, local)) return;
  Rect r = UILayout::LocalRect(track);
  int axis = AxisOf(direction);
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0) return;
  // On a track from x = -100 with width 200, a pointer at 50 gives (50 + 100) / 200 = 0.75, or
  // 0.25 when reversed. Subtracting offset_ aims at the handle's centre rather than the finger.
  float t = Mathf::Clamp01((Get(local - offset_, axis) - (axis == 0 ? r.x : r.y)) / size);
  SetNormalizedValue(Reversed(direction) ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Reset on each press, so a press beside the handle does not reuse the last grab's distance and
  // the value jumps to the pointer.
  offset_ = {};
  GameObject* handle = handleRect.get();
  if (handle && UILayout::Contains(handle, e.position)) {
    // Grabbing the handle keeps it under the finger instead of jumping its centre there.
    GameObject* track = TrackOf(*this);
    Vector2 p, c;
    if (UILayout::ScreenToLocal(track, e.position, p) &&
        UILayout::ScreenToLocal(track, UILayout::ScreenCenter(handle), c))
      offset_ = p - c;
    return;
  }
  UpdateDrag(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  UpdateDrag(e.position);
}

// ---- InputField ------------------------------------------------------------

namespace {

std::vector<std::string> CodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of a UTF-8 sequence: 0xC3 starts two bytes, 0xE2 three. A
    // stray byte counts as one, so the loop moves on and the pieces still join up to the input.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short at the end of the string yields just the bytes that are there.
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

void InputField::SetText(const std::string& t) { Set(t, true); }
void InputField::SetTextWithoutNotify(const std::string& t) { Set(t, false); }

void InputField::Set(const std::string& t, bool notify) {
  // A copy is needed because OnEnable passes text_ itself as t.
  std::string cut = t;
  // Zero or less means no limit. The count is in code points, so cutting does not split a
  // multi-byte character. contentType is not applied here; it filters typed input in Append.
  if (characterLimit > 0) {
    auto cps = CodePoints(t);
    if (static_cast<int>(cps.size()) > characterLimit) {
      cut.clear();
      for (int i = 0; i < characterLimit; ++i) cut += cps[static_cast<size_t>(i)];
    }
  }
  bool changed = cut != text_;
  text_ = cut;
  UpdateLabel();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  Set(text_, false);
}

void InputField::Start() {
  if (!textComponent)
    Log::Warning("InputField on '", gameObject()->Path(), "' has no textComponent: typed text is kept but not shown");
}

void InputField::OnDisable() {
  // Ends the edit first, so listeners get onEndEdit when a focused field is disabled.
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  focused_ = true;
  // OnSelect leads back to this method, so a field that is already selected must not be selected
  // again.
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject())
    es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the callback, so a listener that deactivates the field again does not set off a
  // second onEndEdit.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

// Judges one character against the text so far. A minus sign is taken at the start alone and a
// decimal point once: "-1.5" passes as a decimal, while the minus in "1-5" is dropped.
bool InputField::Accepts(char32_t c) const {
  bool digit = c >= '0' && c <= '9';
  switch (contentType) {
    case ContentType::Standard:
      return c >= 0x20 && c != 0x7F;
    case ContentType::Alphanumeric:
      return digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    case ContentType::IntegerNumber:
      return digit || (c == '-' && text_.empty());
    case ContentType::DecimalNumber:
      return digit || (c == '-' && text_.empty()) || (c == '.' && text_.find('.') == std::string::npos);
  }
  return false;
}

// Adds the characters one by one, so Accepts sees those already taken from the same run. Refused
// ones are skipped: "1a2" typed into an integer field adds "12". Listeners are called once for the
// whole run.
void InputField::Append(const std::string& typed) {
  std::string before = text_;
  int count = static_cast<int>(CodePoints(text_).size());
  for (const std::string& cp : CodePoints(typed)) {
    if (characterLimit > 0 && count >= characterLimit) break;
    unsigned char b = static_cast<unsigned char>(cp[0]);
    // 0x80 passes the Standard test and fails the other content types.
    char32_t c = cp.size() == 1 ? b : 0x80;  // any non-ASCII character counts as text
    if (!Accepts(c)) continue;
    text_ += cp;
    ++count;
  }
  if (text_ != before) {
    UpdateLabel();
    onValueChanged.Invoke(text_);
  }
}

void InputField::Backspace() {
  if (text_.empty()) return;
  auto cps = CodePoints(text_);
  // Removes the bytes of the last code point together, as dropping a single byte could leave
  // broken UTF-8.
  text_.resize(text_.size() - cps.back().size());
  UpdateLabel();
  onValueChanged.Invoke(text_);
}

// Plays back the frame's typed text in order: "ab", a backspace and "c" leave "ac" added.
// Comparing single bytes works because the bytes of multi-byte UTF-8 characters are 0x80 or above
// and cannot match a control character.
void InputField::OnUpdateSelected() {
  if (!focused_) return;
  const std::string typed = Input::inputString();
  bool sawBackspace = false, submit = false;
  std::string run;
  for (char ch : typed) {
    if (ch == '\b') {
      // What was typed before the backspace must be in the text first, or the wrong character
      // would be deleted.
      Append(run);
      run.clear();
      Backspace();
      sawBackspace = true;
    } else if (ch == '\n' || ch == '\r' || ch == 0x1B) {
      submit = true;
      // Text after the submit character is dropped; the run before it is still appended below, so
      // onEndEdit includes it.
      break;
    } else {
      run += ch;
    }
  }
  Append(run);
  // Backends that report Backspace only as a key (not as '\b' text) delete here.
  if (!sawBackspace && Input::GetKeyDown(Key::Backspace)) Backspace();
  if (submit || Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Escape)) {
    // Dropping the selection ends the edit through OnDeselect; a field that is focused but not
    // selected ends it directly. Escape keeps the typed text, just as Return does.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
    else
      DeactivateInputField();
  }
}

}  // namespace ib
