#pragma once
// Flat pictures: backgrounds built from solid-colour shapes (a ".mesh" whose
// triangles come one colour a shape), drawn a shape at a time so that every
// shape fills as one solid colour. That keeps a screen-sized picture far
// cheaper than a textured one on the software renderer.
#include <memory>
#include <string>
#include <vector>

#include "platform/Mesh.h"
#include "platform/UIGraphic.h"

namespace ib {

/// A flat picture split into runs of one colour, in picture units (centred, y up).
class FlatArt {
 public:
  struct Run {
    std::vector<Vector2> points;  // three a triangle
    Color color;
  };
  /// The picture at `path` (".mesh" added when it has no extension); null when missing (logged).
  static std::shared_ptr<const FlatArt> Load(const std::string& path);
  explicit FlatArt(const Mesh& mesh);

  const std::vector<Run>& runs() const { return runs_; }
  /// True when the first run is an opaque rectangle framing the picture (its sky).
  bool backgroundFirst() const { return backgroundFirst_; }
  /// The picture's frame: its opening rectangle when it has one, else the extent of its shapes.
  Rect bounds() const { return bounds_; }
  /// Scale that makes the picture cover a `w` x `h` area (cropping the overflow).
  float CoverScale(float w, float h) const;

 private:
  std::vector<Run> runs_;
  Rect bounds_;
  bool backgroundFirst_ = false;
};

/// A flat picture on a canvas, covering its rectangle (centred, cropped to the
/// rectangle's aspect). Tinted by its colour.
class FlatPicture : public Graphic {
 public:
  /// Resource path of the picture ("ui/bg/meadow_0"); empty draws nothing, one
  /// that does not load keeps the picture shown before.
  std::string art;

  void SetArt(const std::string& path);
  void Populate(const UIDrawContext& ctx) const override;

 private:
  mutable std::shared_ptr<const FlatArt> loaded_;
  mutable std::string loadedPath_;
};

/// A flat picture in the world: with `coverView` it covers the main camera's
/// view wherever the camera looks (a level's backdrop) and its sky becomes the
/// camera's clear colour instead of a second fill of the screen; otherwise it
/// is drawn at the object's transform, one picture unit a world unit.
class FlatBackdrop : public Renderer {
 public:
  std::string art;
  bool coverView = true;

  void SetArt(const std::string& path);
  void Render(RenderSink& sink) override;
  Rect bounds() const override;

 private:
  const FlatArt* Art();
  Affine2 Placement(const FlatArt& a) const;

  std::shared_ptr<const FlatArt> loaded_;
  std::string loadedPath_;
  std::vector<RenderVertex> scratch_;
  std::vector<int> indices_;
};

}  // namespace ib
