// Animation clips: reading "*.anim" files and evaluating curves.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "AnimationBinding.h"
#include "platform/Animation.h"
#include "platform/FileReader.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Resources.h"

namespace ib {
namespace {

using Json = nlohmann::json;

// Floats of a numeric key value, or -1 when the value is not numeric.
int NumbersOf(const Json& v, float* out) {
  // Booleans count as one float, 1 or 0, so a curve of true/false keys is numeric with one
  // dimension. In each of these returns the comma operator stores the value first and then yields
  // the count.
  if (v.is_boolean()) return out[0] = v.get<bool>() ? 1.0f : 0.0f, 1;
  if (v.is_number()) return out[0] = v.get<float>(), 1;
  if (v.is_array()) {
    // Callers pass room for four floats, so a longer array counts as non-numeric instead of being
    // cut short.
    if (v.empty() || v.size() > 4) return -1;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return -1;
      out[i] = v[i].get<float>();
    }
    return static_cast<int>(v.size());
  }
  if (v.is_string()) {
    Color c;
    LoadContext ctx;
    std::string err;
    const std::string& s = v.get_ref<const std::string&>();
    // Only a string that starts with '#' and reads as a colour is numeric, always as four floats.
    // Any other string turns the whole curve into a JSON curve.
    if (s.empty() || s[0] != '#' || !FieldTraits<Color>::Read(v, c, ctx, err)) return -1;
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    return 4;
  }
  return -1;
}

// Strings pass without their quotes, null becomes an empty argument, and anything else is handed
// over as its JSON text: 5 arrives as "5".
std::string ArgText(const Json& a) {
  if (a.is_string()) return a.get<std::string>();
  if (a.is_null()) return "";
  return a.dump();
}

// On success `times` is sorted and never empty, `jsons` has one entry per time, and `values` holds
// `dims` floats per key, or nothing when `dims` is 0. On failure `out` may be half filled, so the
// caller drops it.
bool ReadCurve(const Json& c, AnimationCurve& out, FileReader& r, const std::string& where) {
  if (!c.is_object()) return r.Fail(where, "expected an object");
  if (!r.String(c, "path", out.path, where) || !r.String(c, "type", out.type, where, true) ||
      !r.String(c, "property", out.property, where, true))
    return false;
  if (out.type.empty() || out.property.empty()) return r.Fail(where, "'type' and 'property' must not be empty");
  static const std::pair<const char*, CurveInterpolation> kInterps[] = {{"linear", CurveInterpolation::Linear},
                                                                        {"step", CurveInterpolation::Step},
                                                                        {"smooth", CurveInterpolation::Smooth}};
  out.interp = CurveInterpolation::Linear;
  if (!r.Name(c, "interp", out.interp, kInterps, where)) return false;

  auto keys = c.find("keys");
  if (keys == c.end() || !keys->is_array() || keys->empty()) return r.Fail(where, "'keys' must be a non-empty array");
  struct Key {
    float t;
    Json v;
  };
  std::vector<Key> ks;
  for (size_t i = 0; i < keys->size(); ++i) {
    const Json& k = (*keys)[i];
    const std::string kwhere = where + ": key " + std::to_string(i);
    const Json *t = nullptr, *v = nullptr;
    if (k.is_array() && k.size() == 2) {
      t = &k[0], v = &k[1];
    } else if (k.is_object()) {
      for (const char* n : {"t", "time"})
        if (k.contains(n)) t = &k[n];
      for (const char* n : {"v", "value"})
        if (k.contains(n)) v = &k[n];
    }
    if (!t || !v) return r.Fail(kwhere, "expected [time, value] or {\"t\": .., \"v\": ..}");
    if (!t->is_number() || !std::isfinite(t->get<float>()) || t->get<float>() < 0)
      return r.Fail(kwhere, "time must be a number >= 0");
    ks.push_back({t->get<float>(), *v});
  }
  // Stable, so keys with the same time keep their file order. That allows a jump: with times 0, 1,
  // 1, 2 a lookup at 1 lands on the third key, while values just before 1 lead up to the second.
  std::stable_sort(ks.begin(), ks.end(), [](const Key& a, const Key& b) { return a.t < b.t; });

  // Numeric when every key converts to the same number of floats.
  int dims = 0;
  std::vector<float> vals;
  for (auto& k : ks) {
    float f[4];
    int n = NumbersOf(k.v, f);
    if (n < 0) {
      dims = 0;  // a non-numeric key: the whole curve steps through JSON values
      break;
    }
    if (dims && n != dims)
      return r.Fail(where, "keys mix values of " + std::to_string(dims) + " and " + std::to_string(n) + " numbers");
    dims = n;
    vals.insert(vals.end(), f, f + n);
  }
  out.dims = dims;
  // true/false keys switch at their keys.
  if (std::any_of(ks.begin(), ks.end(), [](const Key& k) { return k.v.is_boolean(); }))
    out.interp = CurveInterpolation::Step;
  // With `dims` 0 the floats gathered before the non-numeric key are dropped, and Evaluate leaves
  // such a curve alone.
  if (out.dims > 0) out.values = std::move(vals);
  // The raw JSON is kept for numeric curves too. Moving it out empties the keys, so this has to
  // follow the boolean test above.
  for (auto& k : ks) {
    out.times.push_back(k.t);
    out.jsons.push_back(std::move(k.v));
  }
  return true;
}

}  // namespace

// The last key at or before `t`, or key 0 when `t` lies before them all. With times 0, 1, 3 and t
// = 2, upper_bound points at index 2, so the answer is 1.
int AnimationCurve::KeyAt(float t) const {
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return std::max(0, static_cast<int>(it - times.begin()) - 1);
}

// Playback mostly stays in a span or moves to the next one, so two comparisons usually replace the
// search. A hint of -1 or one past the end skips the loop and goes to the search, and the result
// is stored as the next hint either way.
int AnimationCurve::KeyAt(float t, int& hint) const {
  const int n = static_cast<int>(times.size());
  // The key found last time, or the one after it, when `t` lies in its span:
  // what the search would find, as the times are sorted.
  for (int k = hint; k >= 0 && k < n && k <= hint + 1; ++k)
    if (times[k] <= t && (k + 1 == n || t < times[k + 1])) return hint = k;
  return hint = KeyAt(t);
}

void AnimationCurve::Evaluate(float t, float* out) const {
  int hint = -1;
  Evaluate(t, out, hint);
}

void AnimationCurve::Evaluate(float t, float* out, int& hint) const {
  const int n = static_cast<int>(times.size());
  // `out` stays untouched for an empty or JSON curve, so the caller can't count on it being
  // filled.
  if (n == 0 || dims == 0) return;
  int i = KeyAt(t, hint);
  const float* a = &values[static_cast<size_t>(i) * dims];
  // The key's value is held as it is for step curves, after the last key, and at or before the
  // key's own time, which covers times ahead of the first key. Past this point key i + 1 exists.
  if (interp == CurveInterpolation::Step || i + 1 >= n || t <= times[i]) {
    std::copy(a, a + dims, out);
    return;
  }
  const float* b = a + dims;
  float span = times[i + 1] - times[i];
  // With key values 10 at time 1 and 20 at time 3, t = 1.5 gives u = 0.25 and a linear result of
  // 12.5. Smooth turns u into 0.15625, giving 11.5625.
  float u = span > 0 ? (t - times[i]) / span : 1.0f;
  if (interp == CurveInterpolation::Smooth) u = u * u * (3 - 2 * u);
  for (int d = 0; d < dims; ++d) out[d] = a[d] + (b[d] - a[d]) * u;
}

// Returns null on the first error, with the reason left in `r`; a partly read clip never gets out.
std::shared_ptr<AnimationClip> AnimationClip::Read(const Json& j, const std::string& path, FileReader& r,
                                                   const std::string& where) {
  auto clip = std::make_shared<AnimationClip>();
  clip->path = path;
  clip->name = FileReader::Stem(path);
  if (!j.is_object()) return r.Fail(where, "a clip must be a JSON object"), nullptr;
  if (!r.Bool(j, "loop", clip->loop, where)) return nullptr;
  if (auto it = j.find("curves"); it != j.end()) {
    if (!it->is_array()) return r.Fail(where, "'curves' must be an array"), nullptr;
    for (size_t i = 0; i < it->size(); ++i) {
      AnimationCurve c;
      if (!ReadCurve((*it)[i], c, r, FileReader::Within(where, "curve " + std::to_string(i)))) return nullptr;
      clip->curves.push_back(std::move(c));
    }
  }
  float last = 0;
  // back() is valid and is the latest time, because ReadCurve refuses empty key lists and sorts
  // the rest.
  for (auto& c : clip->curves) last = std::max(last, c.times.back());
  if (auto it = j.find("events"); it != j.end()) {
    if (!it->is_array()) return r.Fail(where, "'events' must be an array"), nullptr;
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& e = (*it)[i];
      const std::string ewhere = FileReader::Within(where, "event " + std::to_string(i));
      if (!e.is_object()) return r.Fail(ewhere, "expected an object"), nullptr;
      AnimationEvent ev;
      if (!r.NonNegative(e, "time", ev.time, ewhere, true)) return nullptr;
      auto f = e.find("function");
      if (f == e.end() || !f->is_string() || f->get<std::string>().empty())
        return r.Fail(ewhere, "'function' must be a method name"), nullptr;
      ev.function = f->get<std::string>();
      if (auto a = e.find("arg"); a != e.end()) ev.arg = ArgText(*a);
      last = std::max(last, ev.time);
      clip->events.push_back(std::move(ev));
    }
    // Stable, so events that share a time are sent in the order the file lists them.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  // The latest key or event is the default length; a "length" in the file replaces it, for
  // instance to hold the last pose for a while before looping.
  clip->length = last;
  if (!r.NonNegative(j, "length", clip->length, where)) return nullptr;
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(const std::string& text, const std::string& path,
                                                    std::string& error) {
  return ReadJsonFile<AnimationClip>(text, path, "a clip", error,
                                     [&](FileReader& r, const Json& j) { return Read(j, path, r, ""); });
}

std::shared_ptr<AnimationClip> AnimationClip::Load(const std::string& path) {
  return Resources::Load<AnimationClip>(path);
}

// Maps running time into the clip. With length 2, t = 5 becomes 1 when looping and 2 when not; a
// looping clip at exactly 2 is back at 0.
float AnimationClip::LocalTime(float t) const {
  if (length <= 0) return 0;
  if (loop) return Mathf::Repeat(t, length);
  return Mathf::Clamp(t, 0.0f, length);
}

// Poses the tree once, without sending events. The curves are resolved anew on every call, and the
// mixer shares ownership of the bindings because a write may run code.
void AnimationClip::SampleAnimation(GameObject* root, float time) const {
  if (!root) return;
  auto b = std::make_shared<anim::ClipBinding>(anim::ClipBinding::Bind(*this, root));
  anim::PoseMixer mix;
  float t = LocalTime(time);
  for (auto& x : b->bindings) mix.Add(x, t, 1);
  mix.Keep(b);
  mix.Apply();
}

// Runs during static initialisation, so that Resources::Load can read ".anim" files. The comma
// supplies a value to initialise the constant with.
static const bool kClipLoader = (RegisterFileLoader<AnimationClip>({".anim"}, "animation clip"), true);

}  // namespace ib
