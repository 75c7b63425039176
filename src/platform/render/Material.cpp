/*
 * Keeps a material's named colours and floats, and loads materials from JSON. A table of shader
 * kinds supplies names and default properties; SetShader fills in what is absent, and the getters
 * fall back to the caller's value for names never set. Setters and SetShader raise version_, which
 * lets a holder notice a change. Parse builds a material through these same calls, and the
 * registration at the end ties it to the .mat extension.
 */
#include "platform/Material.h"

#include <array>

#include "platform/ComponentRegistry.h"
#include "platform/FileReader.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"

namespace ib {
namespace {

struct KindInfo {
  ShaderKind kind;
  const char* name;
  Color main;
  std::vector<std::pair<const char*, Color>> colors;
  std::vector<std::pair<const char*, float>> floats;
};

// Built on the first call, so it can also be used while other statics are being initialised. The
// face and glass defaults repeat the fallbacks in Looks.cpp; since a material carries these values
// from construction, they win over the fallbacks there.
const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {ShaderKind::Flat, "flat", Color::white(), {}, {}},
      {ShaderKind::Sprite, "sprite", Color::white(), {}, {}},
      {ShaderKind::Face,
       "face",
       {0.13f, 0.1f, 0.1f, 1},
       {{"_MouthColor", {0.55f, 0.12f, 0.15f, 1}},
        {"_TearColor", {0.4f, 0.75f, 1, 0.9f}},
        {"_CheekColor", {1, 0.45f, 0.5f, 0.55f}}},
       {{"_a_bc1", 0}, {"_b_c1", 0}, {"_c_d", 0}, {"_b_e", 0}, {"_run", 0}, {"_run_2", 0}}},
      {ShaderKind::Glass,
       "glass",
       {0.72f, 0.88f, 1, 0.45f},
       {{"_CrackColor", {1, 1, 1, 0.92f}}},
       {{"_mask01", 0}, {"_mask02", 0}, {"_CrackSeed", 0}, {"_CrackX", 0.5f}, {"_CrackY", 0.6f}, {"_Shine", 1}}},
      {ShaderKind::Text, "text", Color::white(), {}, {}},
      {ShaderKind::Line, "line", Color::white(), {}, {}},
      {ShaderKind::VertexColor, "vertexcolor", Color::white(), {}, {}},
  };
  return kinds;
}

const KindInfo& Info(ShaderKind k) {
  for (auto& i : Kinds())
    if (i.kind == k) return i;
  // A kind without a row is treated as the first one, flat.
  return Kinds().front();
}

}  // namespace

Material::Material(ShaderKind shader, std::string n) : name(std::move(n)) { SetShader(shader); }

std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

// try_emplace leaves existing values alone, so colours set by hand survive a shader change, and so
// do the former shader's defaults. A face switched to glass keeps its dark _Color instead of
// taking the pale blue, and HasProperty still answers true for _MouthColor.
void Material::SetShader(ShaderKind kind) {
  shader_ = kind;
  const KindInfo& info = Info(kind);
  colors_.try_emplace("_Color", info.main);
  for (auto& [n, c] : info.colors) colors_.try_emplace(n, c);
  for (auto& [n, f] : info.floats) floats_.try_emplace(n, f);
  ++version_;
}

// Any name is accepted, including one the current shader has no default for.
void Material::SetColor(const std::string& n, Color c) {
  colors_[n] = c;
  ++version_;
}

Color Material::GetColor(const std::string& n, Color fallback) const {
  auto it = colors_.find(n);
  return it == colors_.end() ? fallback : it->second;
}

void Material::SetFloat(const std::string& n, float v) {
  floats_[n] = v;
  ++version_;
}

float Material::GetFloat(const std::string& n, float fallback) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? fallback : it->second;
}

bool Material::HasProperty(const std::string& n) const { return colors_.count(n) || floats_.count(n); }

const char* Material::ShaderName(ShaderKind kind) { return Info(kind).name; }

// The match is exact and case-sensitive; an unknown name gives nullopt rather than a default, so
// Parse can report it.
std::optional<ShaderKind> Material::ShaderFromName(const std::string& n) {
  for (auto& i : Kinds())
    if (n == i.name) return i.kind;
  return std::nullopt;
}

// Created on first request and then shared, so a change to the returned material shows up for
// everyone using that default. Use Clone for a private copy.
const std::shared_ptr<Material>& Material::Default(ShaderKind kind) {
  // Indexed by the enum's value, so the array has to grow along with ShaderKind.
  static std::array<std::shared_ptr<Material>, 7> defaults;
  auto& slot = defaults[static_cast<size_t>(kind)];
  if (!slot) slot = std::make_shared<Material>(kind, std::string("Default-") + ShaderName(kind));
  return slot;
}

// Stops at the first bad entry: the comma expressions report the failure through `r` and then
// yield the empty pointer, so no half-read material is returned.
std::shared_ptr<Material> Material::Parse(const std::string& text, const std::string& path, std::string& error) {
  return ReadJsonFile<Material>(text, path, "a material", error, [&](FileReader& r, const Json& j) {
    auto where = [](const std::string& key) { return "key '" + key + "'"; };
    std::shared_ptr<Material> none;
    ShaderKind kind = ShaderKind::Flat;
    // Resolved before the loop so that the material starts with the right defaults wherever
    // "shader" stands in the file. Without the key the kind is flat.
    if (j.contains("shader")) {
      auto s = j["shader"].is_string() ? ShaderFromName(j["shader"].get<std::string>()) : std::nullopt;
      if (!s)
        return r.Fail(where("shader"), "expected one of flat, sprite, face, glass, text, line, vertexcolor"), none;
      kind = *s;
    }
    auto m = std::make_shared<Material>(kind);
    // The file's stem serves as the name unless a "name" key replaces it below.
    m->name = FileReader::Stem(path);
    LoadContext ctx;
    ctx.file = path;
    for (auto& [key, v] : j.items()) {
      std::string err;
      if (key == "shader") continue;
      if (key == "name") {
        if (!v.is_string()) return r.Fail(where(key), "expected a string"), none;
        m->name = v.get<std::string>();
      } else if (key == "queue") {
        if (!v.is_number_integer()) return r.Fail(where(key), "expected an integer"), none;
        m->renderQueue = v.get<int>();
      } else if (key == "texture") {
        // An explicit null means no texture and is not an error, unlike a path that fails to load.
        if (v.is_null()) continue;
        if (!v.is_string()) return r.Fail(where(key), "expected a texture path"), none;
        m->mainTexture = Resources::Load<Texture2D>(v.get<std::string>());
        if (!m->mainTexture) return r.Fail(where(key), "cannot load texture '" + v.get<std::string>() + "'"), none;
      } else if (key == "colors") {
        if (!v.is_object()) return r.Fail(where(key), "expected an object of colours"), none;
        for (auto& [n, c] : v.items()) {
          Color col;
          if (!FieldTraits<Color>::Read(c, col, ctx, err)) return r.Fail(where("colors." + n), err), none;
          m->SetColor(n, col);
        }
      } else if (key == "floats") {
        if (!v.is_object()) return r.Fail(where(key), "expected an object of numbers"), none;
        for (auto& [n, f] : v.items()) {
          if (!f.is_number()) return r.Fail(where("floats." + n), "expected a number"), none;
          m->SetFloat(n, f.get<float>());
        }
      } else {
        // Rejecting unknown keys makes a misspelt one fail loudly instead of being ignored.
        return r.Fail(where(key), "unknown key (expected name, shader, texture, queue, colors, floats)"), none;
      }
    }
    return m;
  });
}

// The comma expression exists to run the registration during static initialisation; the stored
// value is just true.
static const bool kMaterialLoader = (RegisterFileLoader<Material>({".mat"}, "material"), true);

}  // namespace ib
