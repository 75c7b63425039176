#pragma once
// Materials: how a renderer's geometry is coloured. A material names a shader
// kind and carries named colour and float parameters; renderers share it by
// pointer, so a change to a shared material shows on every renderer using it.
//
// File form ("*.mat", JSON):
//   { "name": "boyface", "shader": "face", "texture": "chars/face.png", "queue": 0,
//     "colors": { "_Color": [0.1, 0.1, 0.1, 1] }, "floats": { "_a_bc1": 0 } }
//
// Shader kinds and their parameters (every kind has "_Color", the main tint):
//   flat         _Color (times the texture, when there is one); vertex colours ignored.
//   vertexcolor  vertex colour x _Color (x texture).
//   line         as vertexcolor; the line strips' colours arrive as vertex colours.
//   sprite       texture x vertex colour x _Color (the sprite renderer's colour is the vertex colour).
//   text         glyph coverage x vertex colour x _Color (3D text).
//   face         a character's face drawn from floats over the quad's 0..1 square (texture, if any, under it):
//     "_a_bc1"  joy: eyes close into happy arcs, a wide open grin, blushing cheeks.
//     "_b_c1"   sobbing (over joy): eyes squeezed shut downwards, a wailing frown, tears running.
//     "_c_d"    daze (over sobbing): crossed-out eyes, a wavy closed mouth, no tears.
//     "_b_e"    surprise (over joy): wide round eyes, a small round open mouth.
//     "_run"    effort: slanted determined eye lines, a panting open mouth.
//     "_run_2"  second effort frame (over effort): half-shut eyes, a wide gasping mouth.
//     All are 0..1 blend weights applied in this order, each pulling the look from the one
//     before towards its own; with all at 0 the face is neutral (dot eyes, a small smile).
//     Colours: "_Color" eyes and mouth ink, "_MouthColor" inside an open mouth,
//     "_TearColor" tears, "_CheekColor" blush (its alpha is the blush strength).
//   glass        a translucent pane with highlights and cracks over the quad's 0..1 square:
//     "_mask01"  first crack stage, 0..1: cracks run out from the impact point (1 = full length).
//     "_mask02"  second crack stage, 0..1: a ring crack and branches to the edges; the pane clouds.
//     "_CrackSeed" pattern variant (any number; each whole number gives another pattern).
//     "_CrackX", "_CrackY" impact point as a fraction of the pane from its bottom-left (0.5, 0.6).
//     "_Shine"   strength of the two highlight streaks (1).
//     Colours: "_Color" pane tint (light blue, translucent), "_CrackColor" crack lines.
// "queue" orders materials within one sorting order: a higher queue draws later (on top).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ib {

class Texture2D;

enum class ShaderKind { Flat, Sprite, Face, Glass, Text, Line, VertexColor };

class Material {
 public:
  Material() : Material(ShaderKind::Flat) {}
  explicit Material(ShaderKind shader, std::string name = "");
  /// A copy with its own parameters (texture shared).
  std::shared_ptr<Material> Clone() const;

  std::string name;
  std::shared_ptr<Texture2D> mainTexture;
  /// Draw order among renderers of the same sorting order; higher draws later.
  int renderQueue = 0;

  ShaderKind shader() const { return shader_; }
  /// Changes the kind; parameters the new kind declares get their defaults unless already set.
  void SetShader(ShaderKind kind);

  void SetColor(const std::string& name, Color c);
  /// The colour parameter, or `fallback` when the material has none of that name.
  Color GetColor(const std::string& name, Color fallback = Color::white()) const;
  void SetFloat(const std::string& name, float v);
  /// The float parameter, or `fallback` when the material has none of that name.
  float GetFloat(const std::string& name, float fallback = 0) const;
  /// True when the shader kind declares the parameter or it has been set.
  bool HasProperty(const std::string& name) const;
  /// The main colour ("_Color").
  Color color() const { return GetColor("_Color"); }
  void SetColorMain(Color c) { SetColor("_Color", c); }
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  /// Counts parameter changes (for caches of derived values).
  uint64_t version() const { return version_; }

  /// Parses a material file. On error returns null with `error` naming the file and the key.
  static std::shared_ptr<Material> Parse(const std::string& text, const std::string& path, std::string& error);
  static const char* ShaderName(ShaderKind kind);
  static std::optional<ShaderKind> ShaderFromName(const std::string& name);
  /// The shared default material for a kind (used when a renderer has none).
  static const std::shared_ptr<Material>& Default(ShaderKind kind);

 private:
  ShaderKind shader_ = ShaderKind::Flat;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  uint64_t version_ = 1;
};

}  // namespace ib
