// Resolving clip curves against objects and writing mixed values to them.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "AnimationBinding.h"
#include "platform/Log.h"
#include "platform/Renderer.h"

namespace ib::anim {
namespace {

// Splits a trailing channel (".x", ".a", "[2]") off a property name.
int SplitChannel(std::string& prop) {
  if (prop.size() > 3 && prop.back() == ']') {
    size_t open = prop.find_last_of('[');
    // Asks for at least one character between the brackets, so an empty pair stays part of the
    // name.
    if (open != std::string::npos && open + 2 < prop.size()) {
      std::string digits = prop.substr(open + 1, prop.size() - open - 2);
      if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        prop.resize(open);
        return std::stoi(digits);
      }
    }
  }
  if (prop.size() > 2 && prop[prop.size() - 2] == '.') {
    static const char kNames[] = "xyzwrgba";
    const char* p = std::strchr(kNames, prop.back());
    std::string base = prop.substr(0, prop.size() - 2);
    // strchr also finds the closing zero, hence the test of *p. After "material." a single letter
    // is the name of a material property and not a channel.
    if (p && *p && base != "material" && base != "sharedMaterial") {
      prop = base;
      // The two sets of four letters share their indices: 'g' is at 5 and gives 1, as 'y' does;
      // 'a' is at 7 and gives 3, as 'w' does.
      return static_cast<int>(p - kNames) % 4;
    }
  }
  // -1 stands for the whole value, and the code below tests for it with channel >= 0.
  return -1;
}

bool IsOrDerives(const ComponentType& t, const ComponentType* want) {
  if (&t == want) return true;
  for (const ComponentType* b : t.bases)
    if (IsOrDerives(*b, want)) return true;
  return false;
}

Component* FindComponent(GameObject* go, const std::string& typeName) {
  const ComponentType* want = ComponentRegistry::Find(typeName);
  for (auto& c : go->components()) {
    // A registered type also matches components derived from it, while an unregistered one needs
    // the exact name. The first match in component order wins.
    if (want ? IsOrDerives(c->type(), want) : c->type().name == typeName) return c.get();
  }
  // The renderer base may be unregistered; any renderer then answers to it.
  if (typeName == "Renderer")
    for (auto& c : go->components())
      if (dynamic_cast<Renderer*>(c.get())) return c.get();
  return nullptr;
}

// Returns the address of the field itself, so the caller's write lands in the transform. Kinds
// that are not transform values give null.
Vector3* TransformValue(Binding& b, GameObject* go) {
  Transform* t = go->transform();
  switch (b.kind) {
    case TargetKind::LocalPosition:
      return &t->localPosition;
    case TargetKind::LocalEuler:
      return &t->localEulerAngles;
    case TargetKind::LocalScale:
      return &t->localScale;
    default:
      return nullptr;
  }
}

Vector2* RectValue(Binding& b, GameObject* go) {
  RectTransform* r = go->rect();
  // Checked at every write as well as at binding.
  if (!r) return nullptr;
  switch (b.kind) {
    case TargetKind::AnchoredPosition:
      return &r->anchoredPosition;
    case TargetKind::SizeDelta:
      return &r->sizeDelta;
    case TargetKind::AnchorMin:
      return &r->anchorMin;
    case TargetKind::AnchorMax:
      return &r->anchorMax;
    case TargetKind::Pivot:
      return &r->pivot;
    default:
      return nullptr;
  }
}

// Writes `n` floats into `dst` (`size` channels), or v[0] into one channel.
void Merge(float* dst, int size, int channel, const float* v, int n) {
  // A single channel takes v[0], whatever its own index, because such curves carry one number per
  // key.
  if (channel >= 0) {
    if (channel < size) dst[channel] = v[0];
    return;
  }
  // Channels beyond n keep what the caller loaded: two numbers into a position change x and y and
  // leave z.
  for (int i = 0; i < n && i < size; ++i) dst[i] = v[i];
}

// Resolves one curve; returns false with the reason in `why`.
bool BindCurve(const AnimationCurve& c, GameObject* root, Binding& b, std::string& why) {
  // The binding points into the clip and copies nothing, so the clip must outlive it.
  b.curve = &c;
  GameObject* go = root->FindChild(c.path);
  if (!go) return why = "no object '" + c.path + "'", false;
  b.go = go;
  std::string prop = c.property;
  b.channel = SplitChannel(prop);
  // Shared check for targets made of numbers; it relies on b.channel being set already. A curve on
  // one channel must have one number per key, while one on the whole value may have fewer than the
  // target but not more.
  auto numericInto = [&](int size) {
    if (!c.numeric()) return why = "needs numeric keys", false;
    if (b.channel >= size) return why = "channel out of range", false;
    if (b.channel >= 0 ? c.dims != 1 : c.dims > size)
      return why = "keys of " + std::to_string(c.dims) + " numbers do not fit", false;
    b.targetDims = size;
    return true;
  };

  if (c.type == "Transform") {
    if (prop == "localPosition")
      b.kind = TargetKind::LocalPosition;
    else if (prop == "localEulerAngles")
      b.kind = TargetKind::LocalEuler;
    else if (prop == "localScale")
      b.kind = TargetKind::LocalScale;
    else
      return why = "unknown Transform property '" + prop + "'", false;
    return numericInto(3);
  }
  if (c.type == "RectTransform") {
    if (!go->rect()) return why = "the object has no rect transform", false;
    if (prop == "anchoredPosition")
      b.kind = TargetKind::AnchoredPosition;
    else if (prop == "sizeDelta")
      b.kind = TargetKind::SizeDelta;
    else if (prop == "anchorMin")
      b.kind = TargetKind::AnchorMin;
    else if (prop == "anchorMax")
      b.kind = TargetKind::AnchorMax;
    else if (prop == "pivot")
      b.kind = TargetKind::Pivot;
    else
      return why = "unknown RectTransform property '" + prop + "'", false;
    return numericInto(2);
  }
  if (c.type == "GameObject") {
    if (prop != "active") return why = "unknown GameObject property '" + prop + "'", false;
    b.kind = TargetKind::Active;
    return numericInto(1);
  }

  Component* comp = FindComponent(go, c.type);
  if (!comp) return why = "no component '" + c.type + "'", false;
  b.comp = comp;
  for (const char* m : {"material.", "sharedMaterial."}) {
    std::string pre = m;
    if (prop.compare(0, pre.size(), pre) != 0) continue;
    if (!dynamic_cast<Renderer*>(comp)) return why = "'" + c.type + "' is not a renderer", false;
    // The two prefixes differ in their first letter, which is enough to tell them apart.
    b.shared = pre[0] == 's';
    b.materialProperty = prop.substr(pre.size());
    if (b.materialProperty.empty()) return why = "no material property named", false;
    // A channel or at least three numbers means a colour. One number without a channel is a float,
    // and two numbers fall to the float case, where numericInto turns them down.
    bool colour = b.channel >= 0 || c.dims >= 3;
    b.kind = colour ? TargetKind::MaterialColor : TargetKind::MaterialFloat;
    return numericInto(colour ? 4 : 1);
  }
  const FieldInfo* f = ComponentRegistry::FindField(comp->type(), prop);
  // The field lookup comes first, so a component with its own field called "enabled" has that one
  // animated instead of its on/off state.
  if (!f && prop == "enabled") {
    b.kind = TargetKind::Enabled;
    return numericInto(1);
  }
  if (!f) return why = "'" + c.type + "' has no field '" + prop + "'", false;
  b.field = f;
  // Numbers go through the field's setter and can be mixed. Everything else, including numeric
  // fields without a setter, falls through to reading a whole value from a key.
  if (c.numeric() && f->numericCount > 0 && f->setNumbers) {
    b.kind = TargetKind::Field;
    return numericInto(f->numericCount);
  }
  if (!f->read) return why = "field '" + prop + "' cannot be read from keys", false;
  if (b.channel >= 0) return why = "field '" + prop + "' has no channels", false;
  b.kind = TargetKind::FieldJson;
  return true;
}

}  // namespace

// A curve that cannot be bound is logged with its reason and left out; the others still play. The
// result keeps a pointer to the clip, which must stay alive.
ClipBinding ClipBinding::Bind(const AnimationClip& clip, GameObject* root) {
  ClipBinding out;
  out.clip = &clip;
  for (size_t i = 0; i < clip.curves.size(); ++i) {
    const AnimationCurve& c = clip.curves[i];
    Binding b;
    std::string why;
    if (BindCurve(c, root, b, why)) {
      // These three kinds go through SetActive, SetEnabled or the field's reader instead of a
      // plain store of numbers.
      out.writesRunCode |=
          b.kind == TargetKind::Active || b.kind == TargetKind::Enabled || b.kind == TargetKind::FieldJson;
      out.bindings.push_back(std::move(b));
    } else {
      Log::Warning("Animation '", clip.path, "' on '", root->Path(), "': curve ", i, " (",
                   c.path.empty() ? "." : c.path, " ", c.type, ".", c.property, ") is not animated: ", why);
    }
  }
  return out;
}

void ClipBinding::ResetKeys() {
  // No key has the index -1, so the next Apply writes its key again even if it is the one written
  // last.
  for (auto& b : bindings) b.lastKey = -1;
}

// Reads the present value, merges the animated channels into it and writes it back, so channels
// without a curve keep their value. A target that has been destroyed is passed over.
void WriteNumbers(Binding& b, const float* v, int n) {
  GameObject* go = b.go.get();
  if (!go) return;
  switch (b.kind) {
    case TargetKind::LocalPosition:
    case TargetKind::LocalEuler:
    case TargetKind::LocalScale: {
      Vector3* t = TransformValue(b, go);
      float f[3] = {t->x, t->y, t->z};
      Merge(f, 3, b.channel, v, n);
      *t = {f[0], f[1], f[2]};
      return;
    }
    case TargetKind::AnchoredPosition:
    case TargetKind::SizeDelta:
    case TargetKind::AnchorMin:
    case TargetKind::AnchorMax:
    case TargetKind::Pivot: {
      Vector2* r = RectValue(b, go);
      if (!r) return;
      float f[2] = {r->x, r->y};
      Merge(f, 2, b.channel, v, n);
      *r = {f[0], f[1]};
      return;
    }
    case TargetKind::Active: {
      bool want = v[0] > 0.5f;
      // Called only on a real change, as the pose is written again and again with the same flag.
      if (go->activeSelf() != want) go->SetActive(want);
      return;
    }
    default:
      break;
  }
  Component* c = b.comp.get();
  if (!c) return;
  switch (b.kind) {
    case TargetKind::Enabled: {
      bool want = v[0] > 0.5f;
      if (c->enabled() != want) c->SetEnabled(want);
      return;
    }
    case TargetKind::Field: {
      float f[16] = {};
      int size = std::min(b.field->numericCount, 16);
      b.field->getNumbers(*c, f);
      Merge(f, size, b.channel, v, n);
      b.field->setNumbers(*c, f);
      return;
    }
    case TargetKind::MaterialFloat:
    case TargetKind::MaterialColor: {
      auto* r = static_cast<Renderer*>(c);
      Material* m = b.shared ? r->sharedMaterial.get() : r->material();
      if (!m) return;
      if (b.kind == TargetKind::MaterialFloat) {
        m->SetFloat(b.materialProperty, v[0]);
        return;
      }
      // The current colour is loaded first so that a curve on one channel, such as alpha, leaves
      // the other three alone.
      Color col = m->GetColor(b.materialProperty);
      float f[4] = {col.r, col.g, col.b, col.a};
      Merge(f, 4, b.channel, v, n);
      m->SetColor(b.materialProperty, {f[0], f[1], f[2], f[3]});
      return;
    }
    default:
      return;
  }
}

void WriteJson(Binding& b, int key) {
  Component* c = b.comp.get();
  if (!c || !b.field || key < 0 || key >= static_cast<int>(b.curve->jsons.size())) return;
  LoadContext ctx;
  ctx.file = "animation";
  ctx.objectPath = b.go ? b.go->Path() : "";
  ctx.root = b.go.get();
  std::string err;
  bool ok = b.field->read(*c, b.curve->jsons[key], ctx, err);
  // Fixups run only after a good read, in order, and the first failure ends them with its reason
  // in err.
  for (size_t i = 0; ok && i < ctx.fixups.size(); ++i) ok = ctx.fixups[i](err);
  if (!ok) Log::Error("Animation key for ", ctx.Where(b.field->name), " (key ", key, "): ", err);
}

// Adds one curve's value to the pose; nothing reaches the object before Apply. Entries point at
// the binding, which must stay in place until then. Without merge, each call gets its own entry,
// and a later one overwrites an earlier one on the same target.
void PoseMixer::Add(Binding& b, float clipTime, float weight, bool merge) {
  if (weight <= 0 || !b.go) return;
  Entry* e = nullptr;
  for (size_t i = 0; merge && i < entries_.size(); ++i) {
    Entry& x = entries_[i];
    const Binding& o = *x.binding;
    // The channel is part of the match, so a curve on a whole position and one on its x alone are
    // not averaged together.
    if (o.go.raw() == b.go.raw() && o.comp.raw() == b.comp.raw() && o.kind == b.kind && o.field == b.field &&
        o.channel == b.channel && o.shared == b.shared && o.materialProperty == b.materialProperty) {
      e = &x;
      break;
    }
  }
  if (!e) {
    entries_.push_back(Entry{&b, &b});
    // Taken after the push, which may have moved the whole list.
    e = &entries_.back();
  }
  const AnimationCurve& c = *b.curve;
  if (b.kind == TargetKind::FieldJson) {
    // A value read from JSON cannot be averaged, so the key with the largest weight wins; on a tie
    // the first one added stays.
    if (weight > e->heaviestWeight)
      e->heaviest = &b, e->heaviestWeight = weight, e->heaviestKey = c.KeyAt(clipTime, b.keyHint);
    return;
  }
  float v[4];
  if (b.kind == TargetKind::Active || b.kind == TargetKind::Enabled) {
    // On/off flags switch at their keys, never half-way between them.
    v[0] = c.values[static_cast<size_t>(c.KeyAt(clipTime, b.keyHint)) * c.dims];
  } else {
    c.Evaluate(clipTime, v, b.keyHint);
  }
  // Curves for one target may differ in size, so only the numbers that both this one and the
  // entry's first curve have are summed.
  int dims = std::min(c.dims, e->binding->curve->dims);
  for (int i = 0; i < dims; ++i) e->sum[i] += v[i] * weight;
  e->weight += weight;
}

// Shortcut for a target with a single source: it writes at once, without an entry. It has neither
// the key switching for flags nor the JSON path of Add, so such bindings belong there.
void PoseMixer::WriteAlone(Binding& b, float clipTime, float weight) {
  if (weight <= 0 || !b.go) return;
  const AnimationCurve& c = *b.curve;
  float v[4];
  c.Evaluate(clipTime, v, b.keyHint);
  // The mean of one weighted value, worked as Add and Apply work it (a -0
  // comes out +0 there too).
  float sum = 0;
  for (int i = 0; i < c.dims; ++i) v[i] = (sum + v[i] * weight) / (sum + weight);
  WriteNumbers(b, v, c.dims);
}

void PoseMixer::Apply(const Ref<Component>* owner) {
  // Both lists are moved into locals first, because a write can run code that adds to this mixer
  // or destroys it while the loop is going.
  std::vector<Entry> entries;
  entries.swap(entries_);
  std::vector<std::shared_ptr<const void>> keep;
  keep.swap(keep_);
  for (auto& e : entries) {
    if (e.binding->kind == TargetKind::FieldJson) {
      // A JSON key is written when it is first reached and not again while it stays current,
      // unless ResetKeys is called.
      if (e.heaviest->lastKey != e.heaviestKey) {
        e.heaviest->lastKey = e.heaviestKey;
        WriteJson(*e.heaviest, e.heaviestKey);
      }
      continue;
    }
    if (e.weight <= 0) continue;
    float v[4];
    int dims = e.binding->curve->dims;
    // Dividing by the total weight gives the mean: 2 and 6 at weight 1 each give 8 / 2 = 4. A lone
    // curve at weight 0.3 still writes its full value, so weights need not add up to 1.
    for (int i = 0; i < dims; ++i) v[i] = e.sum[i] / e.weight;
    WriteNumbers(*e.binding, v, dims);
  }
  // A write may have destroyed the owner, and this mixer with it.
  if (owner && !*owner) return;
  // The lists go back for the next pose with their storage, unless a write
  // posed anew meanwhile.
  keep.clear();
  entries.clear();
  if (entries_.empty()) entries_.swap(entries);
  if (keep_.empty()) keep_.swap(keep);
}

}  // namespace ib::anim
