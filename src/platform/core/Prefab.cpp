/*
 * Reads prefab files, JSON descriptions of an object tree, into template objects to instantiate
 * from. Prefab::Parse checks for loops and hands the JSON to a Loader, whose ReadObject builds an
 * object, its components and, by recursion, its children. An object that refers to another prefab
 * loads it, copies its tree and applies overrides to the copy. Fixups gathered in the LoadContext
 * run once the objects they belong to are built. The first failure stops the load, and OpenPrefabs
 * carries its cause out to the enclosing files.
 */
#include "platform/Prefab.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/FileReader.h"
#include "platform/Log.h"

namespace ib {
namespace {

// Prefab files nest through "prefab" children; deeper than this is taken for
// a loop that the names did not show (the same file under two spellings).
constexpr size_t kMaxPrefabNesting = 16;

// The prefab files being read on this thread, outermost first, and why a
// nested one failed, for the error of the file that refers to it.
struct OpenPrefabs {
  std::vector<std::string> files;
  std::string nestedError;
};
// Nested loads reach this list without having it passed along; being per thread, loads on two
// threads do not mix their chains.
OpenPrefabs& Open() {
  thread_local OpenPrefabs open;
  return open;
}

// With a and b open and a met again, this gives "a -> b -> a".
std::string Chain(const std::vector<std::string>& files, const std::string& last) {
  std::string chain;
  for (const std::string& f : files) chain += f + " -> ";
  return chain + last;
}

// Reads one file. Its methods report through Fail and return false or null, which callers pass
// straight up; the unique_ptr then frees the half-built tree.
struct Loader {
  FileReader& r;
  std::string file;
  int depth = 0;

  bool Fail(const std::string& objectPath, const std::string& what) {
    return r.Fail("object '" + objectPath + "'", what);
  }

  bool ReadTransform(const Json& j, GameObject* g, const std::string& path) {
    LoadContext ctx{file, path, nullptr, {}};
    std::string err;
    auto vec3 = [&](const char* key, Vector3& out) {
      // A missing key keeps the present value, which in a copied prefab is the prefab's own.
      if (!j.contains(key)) return true;
      if (!FieldTraits<Vector3>::Read(j[key], out, ctx, err))
        return Fail(path, std::string("field '") + key + "': " + err);
      return true;
    };
    Transform* t = g->transform();
    if (!vec3("position", t->localPosition) || !vec3("rotation", t->localEulerAngles) || !vec3("scale", t->localScale))
      return false;
    if (j.contains("rect")) {
      // Hides the reader r within this block; Fail is a member function and still reaches it.
      const Json& r = j["rect"];
      if (!r.is_object()) return Fail(path, "field 'rect': expected an object");
      RectTransform* rt = g->AddRect();
      std::pair<const char*, Vector2*> keys[] = {{"anchorMin", &rt->anchorMin},
                                                 {"anchorMax", &rt->anchorMax},
                                                 {"anchoredPosition", &rt->anchoredPosition},
                                                 {"sizeDelta", &rt->sizeDelta},
                                                 {"pivot", &rt->pivot}};
      for (auto& [name, slot] : keys) {
        if (!r.contains(name)) continue;
        if (!FieldTraits<Vector2>::Read(r[name], *slot, ctx, err))
          return Fail(path, std::string("field 'rect.") + name + "': " + err);
      }
      // Names outside keys are errors, so a misspelt field is reported instead of being ignored.
      for (auto& [k, v] : r.items()) {
        bool known = false;
        for (auto& [name, slot] : keys) known |= k == name;
        if (!known) return Fail(path, "unknown field 'rect." + k + "'");
      }
    }
    return true;
  }

  // Sets only what the JSON names, so on a copied prefab these entries act as changes to its root
  // object.
  bool ReadHeader(const Json& j, GameObject* g, const std::string& path) {
    if (j.contains("name")) {
      if (!j["name"].is_string()) return Fail(path, "field 'name': expected a string");
      g->name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) return Fail(path, "field 'tag': expected a string");
      g->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 || j["layer"].get<int>() > 31)
        return Fail(path, "field 'layer': expected an integer 0..31");
      g->layer = j["layer"].get<int>();
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return Fail(path, "field 'active': expected true or false");
      // On an object outside the scene this stores the flag and activates nothing.
      g->SetActive(j["active"].get<bool>());
    }
    return ReadTransform(j, g, path);
  }

  // skipType is true for entries under "components", where "type" names the component, and false
  // for overrides, where the type is the outer key.
  bool ReadFields(Component* c, const Json& cj, LoadContext& ctx, bool skipType) {
    for (auto& [key, value] : cj.items()) {
      if (skipType && key == "type") continue;
      // Handled ahead of the lookup, because it is set through SetEnabled and not through the
      // type's field list.
      if (key == "enabled") {
        if (!value.is_boolean())
          return Fail(ctx.objectPath, "component " + c->type().name + ": field 'enabled': expected true or false");
        c->SetEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* field = nullptr;
      // Bases are visited first and the last match is kept, so a type's own field wins over an
      // inherited one of the same name. The pointer refers into the type's list, so it outlives
      // the lambda.
      ForEachField(c->type(), [&](const FieldInfo& f) {
        if (f.name == key) field = &f;
      });
      if (!field) return Fail(ctx.objectPath, "component " + c->type().name + ": unknown field '" + key + "'");
      std::string err;
      if (!field->read(*c, value, ctx, err))
        return Fail(ctx.objectPath, "component " + c->type().name + ": field '" + key + "': " + err);
    }
    return true;
  }

  bool ReadComponents(const Json& j, GameObject* g, const std::string& path, LoadContext& ctx) {
    if (!j.contains("components")) return true;
    if (!j["components"].is_array()) return Fail(path, "field 'components': expected an array");
    for (const Json& cj : j["components"]) {
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        return Fail(path, "a component needs a \"type\" name");
      std::string type = cj["type"].get<std::string>();
      const ComponentType* t = ComponentRegistry::Find(type);
      if (!t) return Fail(path, "unknown component type '" + type + "'");
      Component* c = g->AddComponentOfType(*t);
      if (!c) return Fail(path, "component type '" + type + "' cannot be made from a file");
      // The context is shared by the whole file, so the path is set again here for the errors of
      // this object's fields.
      ctx.objectPath = path;
      if (!ReadFields(c, cj, ctx, true)) return false;
    }
    return true;
  }

  std::unique_ptr<GameObject> ReadObject(const Json& j, const std::string& parentPath, LoadContext& ctx) {
    if (!j.is_object()) {
      Fail(parentPath, "expected an object");
      return nullptr;
    }
    // Bounds the recursion: 64 levels are accepted and the next is refused. Only success counts
    // back down, which is enough because a failure ends the load of the file.
    if (++depth > 64) {
      Fail(parentPath, "objects nested too deep");
      return nullptr;
    }
    std::unique_ptr<GameObject> g;
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    // Used in error messages: "Button" under "Menu" becomes "Menu/Button".
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (j.contains("prefab")) {
      if (!j["prefab"].is_string()) {
        Fail(path, "field 'prefab': expected a prefab path");
        return nullptr;
      }
      std::string ref = j["prefab"].get<std::string>();
      // Cleared so that the cause read below can only come from this load, not from an earlier
      // one.
      Open().nestedError.clear();
      auto nested = Prefab::Load(ref);
      if (!nested) {
        // Unnamed, the child is known by its parent until its file is read.
        const std::string& why = Open().nestedError;
        Fail(name.empty() && !parentPath.empty() ? parentPath : path,
             "cannot load prefab '" + ref + "'" + (why.empty() ? "" : ": " + why));
        return nullptr;
      }
      // Working on a copy lets this file rename and override objects without touching the loaded
      // prefab.
      g = CopyTemplate(nested->root());
      if (name.empty()) path = parentPath.empty() ? g->name : parentPath + "/" + g->name;
      if (!ReadHeader(j, g.get(), path)) return nullptr;
      // Runs before this file's own components and children are added, so overrides reach only
      // what the prefab itself holds.
      if (j.contains("overrides") && !ApplyOverrides(j["overrides"], g.get(), path)) return nullptr;
    } else {
      if (name.empty()) {
        Fail(parentPath.empty() ? "(root)" : parentPath + "/?", "every object needs a \"name\"");
        return nullptr;
      }
      g = GameObject::CreateTemplate(name);
      if (!ReadHeader(j, g.get(), path)) return nullptr;
    }
    for (auto& [key, v] : j.items()) {
      static const char* known[] = {"name",  "tag",  "layer",      "active",   "position", "rotation",
                                    "scale", "rect", "components", "children", "prefab",   "overrides"};
      bool ok = false;
      for (const char* k : known) ok |= key == k;
      if (!ok) {
        Fail(path, "unknown field '" + key + "'");
        return nullptr;
      }
    }
    // Only the file's outermost object finds this empty; it is set before components and children
    // are read, so they all see the same root.
    if (!ctx.root) ctx.root = g.get();
    // For a prefab reference, components and children listed here are added to those already
    // copied.
    if (!ReadComponents(j, g.get(), path, ctx)) return nullptr;
    if (j.contains("children")) {
      if (!j["children"].is_array()) {
        Fail(path, "field 'children': expected an array");
        return nullptr;
      }
      for (const Json& cj : j["children"]) {
        auto child = ReadObject(cj, path, ctx);
        if (!child) return nullptr;
        AttachChild(g.get(), std::move(child));
      }
    }
    --depth;
    return g;
  }

  // Overrides: { "path/in/prefab": { "Type": { "field": value } } }.
  bool ApplyOverrides(const Json& o, GameObject* g, const std::string& path) {
    if (!o.is_object()) return Fail(path, "field 'overrides': expected an object");
    // A context of its own, rooted at the copy, so that its fixups can run at once without waiting
    // for the outer file.
    LoadContext ctx{file, path, g, {}};
    for (auto& [objPath, comps] : o.items()) {
      // An empty path means the prefab's root object.
      GameObject* target = g->FindChild(objPath);
      std::string tpath = path + "/" + objPath;
      if (!target) return Fail(path, "overrides: no object at path '" + objPath + "'");
      if (!comps.is_object()) return Fail(tpath, "overrides: expected an object of components");
      for (auto& [type, fields] : comps.items()) {
        Component* c = nullptr;
        // The loop does not stop at a match, so of several components of the same type the last
        // one takes the values.
        for (auto& comp : target->components())
          if (comp->type().name == type) c = comp.get();
        if (!c) return Fail(tpath, "overrides: no component '" + type + "'");
        if (!fields.is_object()) return Fail(tpath, "overrides: expected an object of fields");
        ctx.objectPath = tpath;
        if (!ReadFields(c, fields, ctx, false)) return false;
      }
    }
    return RunFixups(ctx);
  }

  // Runs the steps queued in the context while fields were read. Waiting until the objects exist
  // lets such a step use one that comes later in the file.
  bool RunFixups(LoadContext& ctx) {
    for (auto& f : ctx.fixups) {
      std::string err;
      if (!f(err)) return r.Fail("reference", err);
    }
    ctx.fixups.clear();
    return true;
  }

  static void AttachChild(GameObject* parent, std::unique_ptr<GameObject> child);
  static std::unique_ptr<GameObject> CopyTemplate(const GameObject* src);
};

}  // namespace

void Loader::AttachChild(GameObject* parent, std::unique_ptr<GameObject> child) {
  Engine::AttachTemplateChild(parent, std::move(child));
}
std::unique_ptr<GameObject> Loader::CopyTemplate(const GameObject* src) { return Engine::CloneTemplate(src); }

// Returns null and fills error on failure. The path serves both as the name in messages and as the
// key for finding loops.
std::shared_ptr<Prefab> Prefab::Parse(const std::string& text, const std::string& path, std::string& error) {
  OpenPrefabs& open = Open();
  std::shared_ptr<Prefab> prefab;
  if (std::find(open.files.begin(), open.files.end(), path) != open.files.end()) {
    // The file about to be read is not counted yet: with 16 open, the 17th is refused.
    error = path + ": a prefab cannot contain itself: " + Chain(open.files, path);
  } else if (open.files.size() >= kMaxPrefabNesting) {
    error =
        path + ": prefabs nested more than " + std::to_string(kMaxPrefabNesting) + " deep: " + Chain(open.files, path);
  } else {
    open.files.push_back(path);
    // Removes the path when this block ends, even through an exception. After that the list holds
    // only the enclosing files, so the check below records a cause only if there is a file to pass
    // it to.
    struct Pop {
      std::vector<std::string>& files;
      ~Pop() { files.pop_back(); }
    } pop{open.files};
    prefab = ReadJsonFile<Prefab>(text, path, "a prefab", error, [&](FileReader& r, const Json& j) {
      Loader l{r, path};
      LoadContext ctx{path, "", nullptr, {}};
      std::shared_ptr<Prefab> p;
      auto root = l.ReadObject(j, "", ctx);
      // The fixups come last, when every object of the file has been read and attached.
      if (!root || !l.RunFixups(ctx)) return p;
      p = std::make_shared<Prefab>();
      p->root_ = std::move(root);
      p->path_ = path;
      return p;
    });
  }
  // The innermost failure is the cause; the files around it only pass it on.
  if (!prefab && !open.files.empty() && open.nestedError.empty()) open.nestedError = error;
  return prefab;
}

std::shared_ptr<Prefab> Prefab::Load(const std::string& path) { return Resources::Load<Prefab>(path); }

GameObject* Prefab::Instantiate(GameObject* parent) const { return ib::Instantiate(root_.get(), parent); }

// Registers the loader for ".prefab" while static data is initialised; the comma operator gives
// the constant a value to hold.
static const bool kPrefabLoader = (RegisterFileLoader<Prefab>({".prefab"}, "prefab"), true);

}  // namespace ib
