// Animator controllers: reading "*.controller" files, and the state hash.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/Animator.h"
#include "platform/FileReader.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {
namespace {

// Turns controller JSON into an AnimatorController and resolves names by hash. Parse makes an
// empty controller and has ControllerReader fill it, parameters first, then layers. Within a layer
// the states are read before the default state and the transitions, because each step stores
// indices into what the earlier ones built. StringToHash is the shared key: the reader stores its
// results, and FindState and FindParameter look names up by it. A reader method that returns false
// after r_.Fail makes the whole parse yield null, so no half-read controller gets out.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Eight shift steps, one per bit of the index, in the reflected CRC-32 form. For i = 128 the
    // first seven steps only shift it down to 1, and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

// Keeps what follows the last dot, so "Move.Run" gives "Run". A name without a dot comes back
// whole.
std::string ShortName(const std::string& path) {
  size_t dot = path.find_last_of('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

}  // namespace

// Reads one controller file, a part of the file at a time: the parameters,
// then per layer its states (with their clips and blends) and transitions
// (with their conditions).
class ControllerReader {
 public:
  ControllerReader(FileReader& r, AnimatorController& ctl) : r_(r), ctl_(ctl) {}

  bool Parameters(const Json& j) {
    auto ps = j.find("parameters");
    // The section is optional. Without it the list stays empty, and a later reference to a
    // parameter fails in ParamRef.
    if (ps == j.end()) return true;
    if (!ps->is_array()) return r_.Fail("parameters", "must be an array");
    for (size_t i = 0; i < ps->size(); ++i)
      if (!Parameter((*ps)[i], "parameter " + std::to_string(i))) return false;
    return true;
  }

  // Unlike parameters, layers are required. Each layer is built in a local and moved into the
  // controller only once it has been read completely.
  bool Layers(const Json& j) {
    auto ls = j.find("layers");
    if (ls == j.end() || !ls->is_array() || ls->empty()) return r_.Fail("layers", "must be a non-empty array");
    for (size_t li = 0; li < ls->size(); ++li) {
      AnimatorLayer layer;
      if (!Layer((*ls)[li], li, layer)) return false;
      ctl_.layers.push_back(std::move(layer));
    }
    return true;
  }

 private:
  // 'where' is taken by value because it is rewritten below: errors give the index until the name
  // is known, then the name.
  bool Parameter(const Json& p, std::string where) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
      return r_.Fail(where, "needs a 'name'");
    AnimatorParameter ap;
    ap.name = p["name"].get<std::string>();
    where = "parameter '" + ap.name + "'";
    ap.hash = Animator::StringToHash(ap.name);
    static const std::pair<const char*, AnimatorParameterType> kTypes[] = {{"float", AnimatorParameterType::Float},
                                                                           {"int", AnimatorParameterType::Int},
                                                                           {"bool", AnimatorParameterType::Bool},
                                                                           {"trigger", AnimatorParameterType::Trigger}};
    // The type to use when "type" is absent. It is set before r_.Name, which is handed the same
    // field to fill in.
    ap.type = AnimatorParameterType::Float;
    if (!r_.Name(p, "type", ap.type, kTypes, where)) return false;
    // Points into the JSON, or is null when the key is absent. An explicit JSON null still counts
    // as given and fails the type checks below. A trigger has no branch there, so a default
    // written for one is ignored.
    const Json* def = p.contains("default") ? &p["default"] : nullptr;
    if (def && ap.type == AnimatorParameterType::Float) {
      if (!def->is_number()) return r_.Fail(where, "'default' must be a number");
      ap.defaultFloat = def->get<float>();
    } else if (def && ap.type == AnimatorParameterType::Int) {
      // Stricter than the float case: 1 is accepted for a float, but 1.0 is refused for an int.
      if (!def->is_number_integer()) return r_.Fail(where, "'default' must be an integer");
      ap.defaultInt = def->get<int>();
    } else if (def && ap.type == AnimatorParameterType::Bool) {
      if (!def->is_boolean()) return r_.Fail(where, "'default' must be true or false");
      ap.defaultBool = def->get<bool>();
    }
    // Uniqueness is tested on the hash, not the text, because the hash is what lookups go by.
    if (ctl_.paramByHash_.count(ap.hash)) return r_.Fail(where, "declared twice");
    // The index must be taken before the push: with two parameters stored, size() is 2 and the new
    // one lands at slot 2. These indices are kept in states and conditions, so the vector must not
    // be reordered afterwards.
    ctl_.paramByHash_[ap.hash] = static_cast<int>(ctl_.parameters.size());
    ctl_.parameters.push_back(std::move(ap));
    return true;
  }

  // Turns a parameter name into an index into ctl_.parameters. On success 'out' is a valid index,
  // which lets callers subscript with it straight away. If the name is unknown, 'out' is left at
  // -1 and the read fails.
  bool ParamRef(const Json& o, const char* key, const std::string& where, int& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return r_.Fail(where, std::string("'") + key + "' must name a parameter");
    out = ctl_.FindParameter(Animator::StringToHash(it->get<std::string>()));
    if (out < 0) return r_.Fail(where, "no parameter '" + it->get<std::string>() + "'");
    return true;
  }

  // Adds a type check to ParamRef for values that must be floats, namely a state's speed parameter
  // and a blend's parameter. The caller supplies the message, since only it knows what the
  // parameter was wanted for.
  bool FloatParamRef(const Json& o, const char* key, const std::string& where, int& out, const char* wrongType) {
    if (!ParamRef(o, key, where, out)) return false;
    if (ctl_.parameters[out].type != AnimatorParameterType::Float) return r_.Fail(where, wrongType);
    return true;
  }

  bool Layer(const Json& lj, size_t index, AnimatorLayer& layer) {
    // Gives later layers a fallback name, such as "Layer 1" for the second one. The first layer
    // keeps the name that AnimatorLayer starts with. The name must be settled before States runs,
    // because it becomes part of each state's full path.
    if (index > 0) layer.name = "Layer " + std::to_string(index);
    if (!lj.is_object()) return r_.Fail("layer " + std::to_string(index), "must be an object");
    if (auto n = lj.find("name"); n != lj.end()) {
      if (!n->is_string() || n->get<std::string>().empty())
        return r_.Fail("layer " + std::to_string(index), "bad 'name'");
      layer.name = n->get<std::string>();
    }
    const std::string where = "layer '" + layer.name + "'";
    if (!States(lj, layer, where)) return false;
    // Has to come after States, since the name is looked up among the states just read. If the key
    // is absent, defaultState keeps its initial value.
    if (auto d = lj.find("default"); d != lj.end())
      if (!StateRef(layer, *d, where + " 'default'", layer.defaultState)) return false;
    return Transitions(lj, layer, where);
  }

  bool States(const Json& lj, AnimatorLayer& layer, const std::string& lwhere) {
    auto ss = lj.find("states");
    if (ss == lj.end() || !ss->is_array() || ss->empty()) return r_.Fail(lwhere, "'states' must be a non-empty array");
    // Full names must be unique within the layer, while a repeated short name only earns a
    // warning. Both sets are local, so another layer may use the same names again.
    std::set<std::string> names, shorts;
    for (size_t si = 0; si < ss->size(); ++si) {
      const Json& sj = (*ss)[si];
      std::string where = lwhere + " state " + std::to_string(si);
      if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string() || sj["name"].get<std::string>().empty())
        return r_.Fail(where, "needs a 'name'");
      AnimatorState st;
      st.name = sj["name"].get<std::string>();
      where = lwhere + " state '" + st.name + "'";
      if (!names.insert(st.name).second) return r_.Fail(where, "declared twice");
      // A state can be found by three hashes. State "Move.Run" in layer "Base" answers to
      // "Base.Move.Run", to "Move.Run" and to the short name "Run".
      st.fullPath = layer.name + "." + st.name;
      st.fullPathHash = Animator::StringToHash(st.fullPath);
      st.nameHash = Animator::StringToHash(st.name);
      std::string shortName = ShortName(st.name);
      st.shortNameHash = Animator::StringToHash(shortName);
      if (!shorts.insert(shortName).second)
        Log::Warning("AnimatorController ", r_.file(), ": ", where, ": short name '", shortName,
                     "' is used twice; playing it by that name picks the first");
      if (!State(sj, st, where)) return false;
      // File order is kept, and a state's position is the index that defaultState and the
      // transitions refer to.
      layer.states.push_back(std::move(st));
    }
    return true;
  }

  // Reads the optional parts of a state. Neither 'clip' nor 'blend' is required, so a state may
  // play nothing at all.
  bool State(const Json& sj, AnimatorState& st, const std::string& where) {
    if (auto t = sj.find("tag"); t != sj.end()) {
      if (!t->is_string()) return r_.Fail(where, "'tag' must be a string");
      st.tag = t->get<std::string>();
      st.tagHash = Animator::StringToHash(st.tag);
    }
    if (!r_.Number(sj, "speed", st.speed, where)) return false;
    if (sj.contains("speedParameter") &&
        !FloatParamRef(sj, "speedParameter", where, st.speedParameter, "'speedParameter' must be a float parameter"))
      return false;
    // Tests only that the keys are there, so "clip": null next to a 'blend' is refused too.
    if (sj.contains("clip") && sj.contains("blend")) return r_.Fail(where, "has both 'clip' and 'blend'");
    if (auto c = sj.find("clip"); c != sj.end() && !Clip(*c, where, st.clip)) return false;
    if (auto b = sj.find("blend"); b != sj.end()) return Blend(*b, st, where);
    return true;
  }

  // Accepts a path, an inline clip object or null. Null leaves 'out' empty and succeeds. A path
  // that fails to load is logged and tolerated, but a broken inline clip fails the whole
  // controller, as it is part of this file.
  bool Clip(const Json& j, const std::string& where, std::shared_ptr<AnimationClip>& out) {
    if (j.is_null()) return true;
    if (j.is_string()) {
      out = AnimationClip::Load(j.get<std::string>());
      // A missing clip leaves the state empty rather than losing the whole character.
      if (!out)
        Log::Error("AnimatorController ", r_.file(), ": ", where, ": cannot load clip '", j.get<std::string>(), "'");
      return true;
    }
    // An inline clip has no file of its own, so it is given a made-up path: the controller's file,
    // "#" and the place within it.
    if (j.is_object()) return (out = AnimationClip::Read(j, r_.file() + "#" + where, r_, where)) != nullptr;
    return r_.Fail(where, "'clip' must be a path, an inline clip or null");
  }

  // Fills the state's blend list from 'children'. Each child needs a threshold, while its time
  // scale and clip are optional.
  bool Blend(const Json& b, AnimatorState& st, const std::string& where) {
    if (!b.is_object()) return r_.Fail(where, "'blend' must be an object");
    if (!FloatParamRef(b, "parameter", where + " blend", st.blendParameter, "a blend runs on a float parameter"))
      return false;
    auto ch = b.find("children");
    if (ch == b.end() || !ch->is_array() || ch->empty())
      return r_.Fail(where, "'blend' needs a non-empty 'children' array");
    for (size_t ci = 0; ci < ch->size(); ++ci) {
      const Json& cj = (*ch)[ci];
      std::string cwhere = where + " blend child " + std::to_string(ci);
      if (!cj.is_object()) return r_.Fail(cwhere, "must be an object");
      BlendChild bc;
      if (!cj.contains("threshold") || !cj["threshold"].is_number())
        return r_.Fail(cwhere, "needs a numeric 'threshold'");
      bc.threshold = cj["threshold"].get<float>();
      if (!r_.Number(cj, "timeScale", bc.timeScale, cwhere)) return false;
      // A missing 'clip' key is turned into JSON null, which Clip accepts as an empty child.
      if (!Clip(cj.value("clip", Json()), cwhere, bc.clip)) return false;
      st.blend.push_back(std::move(bc));
    }
    // Leaves the children in ascending threshold order however the file lists them: 5, 0, 2
    // becomes 0, 2, 5. The stable sort keeps children with equal thresholds in file order.
    std::stable_sort(st.blend.begin(), st.blend.end(),
                     [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    return true;
  }

  // Resolves a state name within this layer only, in any form FindState accepts. 'out' is -1 when
  // the lookup fails.
  bool StateRef(const AnimatorLayer& layer, const Json& v, const std::string& where, int& out) {
    if (!v.is_string()) return r_.Fail(where, "expected a state name");
    out = layer.FindState(Animator::StringToHash(v.get<std::string>()));
    if (out < 0) return r_.Fail(where, "no state '" + v.get<std::string>() + "'");
    return true;
  }

  bool Transitions(const Json& lj, AnimatorLayer& layer, const std::string& lwhere) {
    auto ts = lj.find("transitions");
    if (ts == lj.end()) return true;
    if (!ts->is_array()) return r_.Fail(lwhere, "'transitions' must be an array");
    for (size_t ti = 0; ti < ts->size(); ++ti) {
      AnimatorTransition t;
      if (!Transition((*ts)[ti], layer, lwhere + " transition " + std::to_string(ti), t)) return false;
      // Transitions live in one list per layer, and the states hold indices into it rather than
      // pointers, which would dangle when the vector grows. The index is taken before the push, so
      // it is the slot the transition is about to fill.
      int index = static_cast<int>(layer.transitions.size());
      // A negative 'from' marks a transition that can start in any state. It goes on the layer's
      // own list instead of a single state's.
      if (t.from < 0)
        layer.anyStateTransitions.push_back(index);
      else
        layer.states[t.from].transitions.push_back(index);
      layer.transitions.push_back(std::move(t));
    }
    return true;
  }

  bool Transition(const Json& tj, const AnimatorLayer& layer, const std::string& where, AnimatorTransition& t) {
    if (!tj.is_object() || !tj.contains("from") || !tj.contains("to")) return r_.Fail(where, "needs 'from' and 'to'");
    // The word "Any" is tested before state names. A state that is itself called "Any" can still
    // be named by its full path, such as "Base.Any".
    if (tj["from"] == "Any")
      t.from = -1;
    else if (!StateRef(layer, tj["from"], where + " 'from'", t.from))
      return false;
    if (!StateRef(layer, tj["to"], where + " 'to'", t.to)) return false;
    // The presence of the key is what turns exit time on, so an exitTime of 0 differs from leaving
    // it out.
    if (tj.contains("exitTime")) {
      t.hasExitTime = true;
      if (!r_.Number(tj, "exitTime", t.exitTime, where)) return false;
      if (t.exitTime < 0) return r_.Fail(where, "'exitTime' must be >= 0");
    }
    if (!r_.Number(tj, "offset", t.offset, where) || !r_.Bool(tj, "canTransitionToSelf", t.canTransitionToSelf, where))
      return false;
    if (auto cs = tj.find("conditions"); cs != tj.end()) {
      if (!cs->is_array()) return r_.Fail(where, "'conditions' must be an array");
      for (size_t ci = 0; ci < cs->size(); ++ci) {
        AnimatorCondition c;
        if (!Condition((*cs)[ci], where + " condition " + std::to_string(ci), c)) return false;
        t.conditions.push_back(c);
      }
    }
    // Must follow the reading of both parts, and an empty 'conditions' array counts as having
    // none.
    if (!t.hasExitTime && t.conditions.empty())
      return r_.Fail(where, "needs an 'exitTime' or 'conditions' (it would fire every frame)");
    return true;
  }

  // The operators allowed depend on the parameter's type, so the parameter is resolved first.
  // Triggers take none, bools take "true" or "false", floats take > and <, and ints also take ==
  // and !=.
  bool Condition(const Json& cj, const std::string& where, AnimatorCondition& c) {
    if (!cj.is_object()) return r_.Fail(where, "must be an object");
    if (!ParamRef(cj, "parameter", where, c.parameter)) return false;
    AnimatorParameterType pt = ctl_.parameters[c.parameter].type;
    std::string op = cj.value("op", std::string());
    using Op = AnimatorCondition::Op;
    if (pt == AnimatorParameterType::Trigger) {
      if (!op.empty()) return r_.Fail(where, "a trigger takes no 'op'");
      c.op = Op::Trigger;
      return true;
    }
    if (pt == AnimatorParameterType::Bool) {
      // A bool condition without an 'op' means "is true".
      if (op.empty() || op == "true")
        c.op = Op::True;
      else if (op == "false")
        c.op = Op::False;
      else
        return r_.Fail(where, "a bool takes 'op' \"true\" or \"false\"");
      return true;
    }
    if (op == ">")
      c.op = Op::Greater;
    else if (op == "<")
      c.op = Op::Less;
    else if (pt == AnimatorParameterType::Int && op == "==")
      c.op = Op::Equals;
    else if (pt == AnimatorParameterType::Int && op == "!=")
      c.op = Op::NotEqual;
    else
      return r_.Fail(where, "unsupported 'op' '" + op + "' for this parameter");
    if (!cj.contains("value") || !cj["value"].is_number()) return r_.Fail(where, "needs a numeric 'value'");
    // The value is held as a float for int parameters too.
    c.value = cj["value"].get<float>();
    return true;
  }

  FileReader& r_;
  AnimatorController& ctl_;
};

// Standard CRC-32 over the bytes of the string, case-sensitive. The result is reinterpreted as
// signed, so negative hashes are normal: "123456789" gives 0xCBF43926, which is -873187034 as an
// int. Callers must not take a negative hash to mean "not found".
int Animator::StringToHash(const std::string& s) {
  // Built on the first call, so code that runs during static initialization can hash names as
  // well.
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  return static_cast<int>(c ^ 0xFFFFFFFFu);
}

// Two passes, so that an exact name beats a short one wherever it stands. With states "Move.Run"
// and then "Run", the hash of "Run" finds the second. Only if no full path or name matches does
// the first state with that short name win. Returns -1 if there is none.
int AnimatorLayer::FindState(int hash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].fullPathHash == hash || states[i].nameHash == hash) return static_cast<int>(i);
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].shortNameHash == hash) return static_cast<int>(i);
  return -1;
}

// Returns the index into parameters, or -1 for an unknown hash.
int AnimatorController::FindParameter(int hash) const {
  auto it = paramByHash_.find(hash);
  return it == paramByHash_.end() ? -1 : it->second;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& path,
                                                              std::string& error) {
  return ReadJsonFile<AnimatorController>(text, path, "a controller", error,
                                          [&](FileReader& r, const Json& j) -> std::shared_ptr<AnimatorController> {
                                            auto ctl = std::make_shared<AnimatorController>();
                                            ctl->path = path;
                                            ControllerReader cr(r, *ctl);
                                            // The order matters: states, blends and conditions
                                            // look parameters up while the layers are being read.
                                            // On failure the partly filled controller is dropped
                                            // here.
                                            if (!cr.Parameters(j) || !cr.Layers(j)) return nullptr;
                                            return ctl;
                                          });
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& path) {
  return Resources::Load<AnimatorController>(path);
}

// Registers the loader during static initialization. The comma expression is there to give the
// constant a value to hold.
static const bool kControllerLoader =
    (RegisterFileLoader<AnimatorController>({".controller"}, "animator controller"), true);

}  // namespace ib
