#pragma once
// Prefab files: JSON trees of objects with components and their fields,
// loaded into templates that Instantiate copies into the scene.
//
// File format (every key optional but "name"):
//   { "name": "boy", "tag": "Player", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z],
//     "rect": { "anchorMin": [..], "anchorMax": [..], "anchoredPosition": [..],
//               "sizeDelta": [..], "pivot": [..] },
//     "components": [ { "type": "Ball", "speed": 2.5, "girl": "girl/body" } ],
//     "children": [ ... ] }
// A child may be another prefab: { "prefab": "characters/boy", "name": ..,
//   "position": .., "overrides": { "path/in/it": { "Type": { "field": v } } } }.
// A prefab may not contain itself, directly or through other files, and
// nests at most 16 files deep.
// Object and component references are paths from the file's root object
// ("." is the root itself; null is none); resources are paths.
#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace ib {

class Prefab {
 public:
  /// Parses a prefab file's text. On error returns null and sets `error` to a
  /// message naming the file, the object path and the field.
  static std::shared_ptr<Prefab> Parse(const std::string& text, const std::string& path, std::string& error);
  /// Loads through Resources (cached); logs errors and gives null.
  static std::shared_ptr<Prefab> Load(const std::string& path);

  /// The template's root: in no scene, never active, only copied.
  GameObject* root() const { return root_.get(); }
  const std::string& path() const { return path_; }
  /// Copies the template into the scene.
  GameObject* Instantiate(GameObject* parent = nullptr) const;

 private:
  std::unique_ptr<GameObject> root_;
  std::string path_;
};

}  // namespace ib
