// Animator controllers: reading "*.controller" files, and the state hash.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {
namespace {

using Json = nlohmann::json;

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

std::string ShortName(const std::string& path) {
  size_t dot = path.find_last_of('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

struct Reader {
  const std::string& file;
  std::string error;
  bool Fail(const std::string& where, const std::string& what) {
    error = file + ": " + where + ": " + what;
    return false;
  }
};

bool ReadNumber(const Json& j, const char* key, float& out, Reader& r, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number() || !std::isfinite(it->get<float>()))
    return r.Fail(where, std::string("'") + key + "' must be a number");
  out = it->get<float>();
  return true;
}

std::shared_ptr<AnimationClip> ReadClip(const Json& j, const std::string& file, const std::string& where, Reader& r,
                                        bool& ok) {
  ok = true;
  if (j.is_null()) return nullptr;
  if (j.is_string()) {
    auto c = AnimationClip::Load(j.get<std::string>());
    // A missing clip leaves the state empty rather than losing the whole character.
    if (!c) Log::Error("AnimatorController ", file, ": ", where, ": cannot load clip '", j.get<std::string>(), "'");
    return c;
  }
  if (j.is_object()) {
    std::string err;
    auto c = AnimationClip::FromJson(j, file + "#" + where, err);
    if (!c) ok = r.Fail(where, err);
    return c;
  }
  ok = r.Fail(where, "'clip' must be a path, an inline clip or null");
  return nullptr;
}

}  // namespace

int Animator::StringToHash(const std::string& s) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  return static_cast<int>(c ^ 0xFFFFFFFFu);
}

int AnimatorLayer::FindState(int hash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].fullPathHash == hash || states[i].nameHash == hash) return static_cast<int>(i);
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].shortNameHash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(int hash) const {
  auto it = paramByHash_.find(hash);
  return it == paramByHash_.end() ? -1 : it->second;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& path,
                                                              std::string& error) {
  try {
    return ParseImpl(text, path, error);
  } catch (const nlohmann::json::exception& e) {  // a value of the wrong kind deep inside
    error = path + ": " + e.what();
    return nullptr;
  }
}

std::shared_ptr<AnimatorController> AnimatorController::ParseImpl(const std::string& text, const std::string& path,
                                                                  std::string& error) {
  Reader r{path, {}};
  auto fail = [&]() -> std::shared_ptr<AnimatorController> {
    error = r.error;
    return nullptr;
  };
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return r.Fail("file", "not valid JSON"), fail();
  if (!j.is_object()) return r.Fail("file", "a controller must be a JSON object"), fail();
  auto ctl = std::make_shared<AnimatorController>();
  ctl->path = path;

  if (auto ps = j.find("parameters"); ps != j.end()) {
    if (!ps->is_array()) return r.Fail("parameters", "must be an array"), fail();
    for (size_t i = 0; i < ps->size(); ++i) {
      const Json& p = (*ps)[i];
      std::string where = "parameter " + std::to_string(i);
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
        return r.Fail(where, "needs a 'name'"), fail();
      AnimatorParameter ap;
      ap.name = p["name"].get<std::string>();
      where = "parameter '" + ap.name + "'";
      ap.hash = Animator::StringToHash(ap.name);
      std::string type = p.value("type", std::string("float"));
      const Json* def = p.contains("default") ? &p["default"] : nullptr;
      if (type == "float") {
        ap.type = AnimatorParameterType::Float;
        if (def && !def->is_number()) return r.Fail(where, "'default' must be a number"), fail();
        if (def) ap.defaultFloat = def->get<float>();
      } else if (type == "int") {
        ap.type = AnimatorParameterType::Int;
        if (def && !def->is_number_integer()) return r.Fail(where, "'default' must be an integer"), fail();
        if (def) ap.defaultInt = def->get<int>();
      } else if (type == "bool") {
        ap.type = AnimatorParameterType::Bool;
        if (def && !def->is_boolean()) return r.Fail(where, "'default' must be true or false"), fail();
        if (def) ap.defaultBool = def->get<bool>();
      } else if (type == "trigger") {
        ap.type = AnimatorParameterType::Trigger;
      } else {
        return r.Fail(where, "unknown type '" + type + "' (float, int, bool or trigger)"), fail();
      }
      if (ctl->paramByHash_.count(ap.hash)) return r.Fail(where, "declared twice"), fail();
      ctl->paramByHash_[ap.hash] = static_cast<int>(ctl->parameters.size());
      ctl->parameters.push_back(std::move(ap));
    }
  }
  auto paramRef = [&](const Json& o, const char* key, const std::string& where, int& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return r.Fail(where, std::string("'") + key + "' must name a parameter");
    out = ctl->FindParameter(Animator::StringToHash(it->get<std::string>()));
    if (out < 0) return r.Fail(where, "no parameter '" + it->get<std::string>() + "'");
    return true;
  };

  auto ls = j.find("layers");
  if (ls == j.end() || !ls->is_array() || ls->empty()) return r.Fail("layers", "must be a non-empty array"), fail();
  for (size_t li = 0; li < ls->size(); ++li) {
    const Json& lj = (*ls)[li];
    AnimatorLayer layer;
    if (li > 0) layer.name = "Layer " + std::to_string(li);
    if (!lj.is_object()) return r.Fail("layer " + std::to_string(li), "must be an object"), fail();
    if (auto n = lj.find("name"); n != lj.end()) {
      if (!n->is_string() || n->get<std::string>().empty())
        return r.Fail("layer " + std::to_string(li), "bad 'name'"), fail();
      layer.name = n->get<std::string>();
    }
    const std::string lwhere = "layer '" + layer.name + "'";
    auto ss = lj.find("states");
    if (ss == lj.end() || !ss->is_array() || ss->empty())
      return r.Fail(lwhere, "'states' must be a non-empty array"), fail();
    std::set<std::string> names, shorts;
    for (size_t si = 0; si < ss->size(); ++si) {
      const Json& sj = (*ss)[si];
      std::string where = lwhere + " state " + std::to_string(si);
      if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string() || sj["name"].get<std::string>().empty())
        return r.Fail(where, "needs a 'name'"), fail();
      AnimatorState st;
      st.name = sj["name"].get<std::string>();
      where = lwhere + " state '" + st.name + "'";
      if (!names.insert(st.name).second) return r.Fail(where, "declared twice"), fail();
      st.fullPath = layer.name + "." + st.name;
      st.fullPathHash = Animator::StringToHash(st.fullPath);
      st.nameHash = Animator::StringToHash(st.name);
      std::string shortName = ShortName(st.name);
      st.shortNameHash = Animator::StringToHash(shortName);
      if (!shorts.insert(shortName).second)
        Log::Warning("AnimatorController ", path, ": ", where, ": short name '", shortName,
                     "' is used twice; playing it by that name picks the first");
      if (auto t = sj.find("tag"); t != sj.end()) {
        if (!t->is_string()) return r.Fail(where, "'tag' must be a string"), fail();
        st.tag = t->get<std::string>();
        st.tagHash = Animator::StringToHash(st.tag);
      }
      if (!ReadNumber(sj, "speed", st.speed, r, where)) return fail();
      if (sj.contains("speedParameter")) {
        if (!paramRef(sj, "speedParameter", where, st.speedParameter)) return fail();
        if (ctl->parameters[st.speedParameter].type != AnimatorParameterType::Float)
          return r.Fail(where, "'speedParameter' must be a float parameter"), fail();
      }
      bool ok = true;
      if (sj.contains("clip") && sj.contains("blend")) return r.Fail(where, "has both 'clip' and 'blend'"), fail();
      if (auto c = sj.find("clip"); c != sj.end()) {
        st.clip = ReadClip(*c, path, where, r, ok);
        if (!ok) return fail();
      }
      if (auto b = sj.find("blend"); b != sj.end()) {
        if (!b->is_object()) return r.Fail(where, "'blend' must be an object"), fail();
        if (!paramRef(*b, "parameter", where + " blend", st.blendParameter)) return fail();
        if (ctl->parameters[st.blendParameter].type != AnimatorParameterType::Float)
          return r.Fail(where, "a blend runs on a float parameter"), fail();
        auto ch = b->find("children");
        if (ch == b->end() || !ch->is_array() || ch->empty())
          return r.Fail(where, "'blend' needs a non-empty 'children' array"), fail();
        for (size_t ci = 0; ci < ch->size(); ++ci) {
          const Json& cj = (*ch)[ci];
          std::string cwhere = where + " blend child " + std::to_string(ci);
          if (!cj.is_object()) return r.Fail(cwhere, "must be an object"), fail();
          BlendChild bc;
          if (!cj.contains("threshold") || !cj["threshold"].is_number())
            return r.Fail(cwhere, "needs a numeric 'threshold'"), fail();
          bc.threshold = cj["threshold"].get<float>();
          if (!ReadNumber(cj, "timeScale", bc.timeScale, r, cwhere)) return fail();
          bc.clip = ReadClip(cj.value("clip", Json()), path, cwhere, r, ok);
          if (!ok) return fail();
          st.blend.push_back(std::move(bc));
        }
        std::stable_sort(st.blend.begin(), st.blend.end(),
                         [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
      }
      layer.states.push_back(std::move(st));
    }
    auto stateRef = [&](const Json& v, const std::string& where, int& out) {
      if (!v.is_string()) return r.Fail(where, "expected a state name");
      out = layer.FindState(Animator::StringToHash(v.get<std::string>()));
      if (out < 0) return r.Fail(where, "no state '" + v.get<std::string>() + "'");
      return true;
    };
    if (auto d = lj.find("default"); d != lj.end())
      if (!stateRef(*d, lwhere + " 'default'", layer.defaultState)) return fail();

    if (auto ts = lj.find("transitions"); ts != lj.end()) {
      if (!ts->is_array()) return r.Fail(lwhere, "'transitions' must be an array"), fail();
      for (size_t ti = 0; ti < ts->size(); ++ti) {
        const Json& tj = (*ts)[ti];
        std::string where = lwhere + " transition " + std::to_string(ti);
        if (!tj.is_object() || !tj.contains("from") || !tj.contains("to"))
          return r.Fail(where, "needs 'from' and 'to'"), fail();
        AnimatorTransition t;
        if (tj["from"] == "Any")
          t.from = -1;
        else if (!stateRef(tj["from"], where + " 'from'", t.from))
          return fail();
        if (!stateRef(tj["to"], where + " 'to'", t.to)) return fail();
        if (tj.contains("exitTime")) {
          t.hasExitTime = true;
          if (!ReadNumber(tj, "exitTime", t.exitTime, r, where)) return fail();
          if (t.exitTime < 0) return r.Fail(where, "'exitTime' must be >= 0"), fail();
        }
        if (!ReadNumber(tj, "offset", t.offset, r, where)) return fail();
        if (auto c = tj.find("canTransitionToSelf"); c != tj.end()) {
          if (!c->is_boolean()) return r.Fail(where, "'canTransitionToSelf' must be true or false"), fail();
          t.canTransitionToSelf = c->get<bool>();
        }
        if (auto cs = tj.find("conditions"); cs != tj.end()) {
          if (!cs->is_array()) return r.Fail(where, "'conditions' must be an array"), fail();
          for (size_t ci = 0; ci < cs->size(); ++ci) {
            const Json& cj = (*cs)[ci];
            std::string cwhere = where + " condition " + std::to_string(ci);
            if (!cj.is_object()) return r.Fail(cwhere, "must be an object"), fail();
            AnimatorCondition c;
            if (!paramRef(cj, "parameter", cwhere, c.parameter)) return fail();
            AnimatorParameterType pt = ctl->parameters[c.parameter].type;
            std::string op = cj.value("op", std::string());
            bool needsValue = false;
            using Op = AnimatorCondition::Op;
            if (pt == AnimatorParameterType::Trigger) {
              if (!op.empty()) return r.Fail(cwhere, "a trigger takes no 'op'"), fail();
              c.op = Op::Trigger;
            } else if (pt == AnimatorParameterType::Bool) {
              if (op.empty() || op == "true")
                c.op = Op::True;
              else if (op == "false")
                c.op = Op::False;
              else
                return r.Fail(cwhere, "a bool takes 'op' \"true\" or \"false\""), fail();
            } else {
              needsValue = true;
              if (op == ">")
                c.op = Op::Greater;
              else if (op == "<")
                c.op = Op::Less;
              else if (pt == AnimatorParameterType::Int && op == "==")
                c.op = Op::Equals;
              else if (pt == AnimatorParameterType::Int && op == "!=")
                c.op = Op::NotEqual;
              else
                return r.Fail(cwhere, "unsupported 'op' '" + op + "' for this parameter"), fail();
            }
            if (needsValue) {
              if (!cj.contains("value") || !cj["value"].is_number())
                return r.Fail(cwhere, "needs a numeric 'value'"), fail();
              c.value = cj["value"].get<float>();
            }
            t.conditions.push_back(c);
          }
        }
        if (!t.hasExitTime && t.conditions.empty())
          return r.Fail(where, "needs an 'exitTime' or 'conditions' (it would fire every frame)"), fail();
        int index = static_cast<int>(layer.transitions.size());
        if (t.from < 0)
          layer.anyStateTransitions.push_back(index);
        else
          layer.states[t.from].transitions.push_back(index);
        layer.transitions.push_back(std::move(t));
      }
    }
    ctl->layers.push_back(std::move(layer));
  }
  return ctl;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& path) {
  return Resources::Load<AnimatorController>(path);
}

static const bool kControllerLoader = [] {
  Resources::RegisterLoader<AnimatorController>({".controller"}, [](const std::string& p, const std::string& bytes) {
    std::string err;
    auto c = AnimatorController::Parse(bytes, p, err);
    if (!c) Log::Error("AnimatorController: ", err);
    return c;
  });
  return true;
}();

}  // namespace ib
