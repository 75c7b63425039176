// Every shipped screen and level canvas keeps its whole 640 x 1136 layout in
// view on any aspect: one scaled by the width alone loses its top and bottom
// on a 3 : 4 tablet, one scaled by the height its sides on a 9 : 21 phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

// The canvases of a prefab file whose scale would cut off part of the layout somewhere.
void CollectCuttingCanvases(const nlohmann::json& j, const std::string& file, std::vector<std::string>& out) {
  if (j.is_object()) {
    if (j.value("type", "") == "Canvas" && j.value("scaleMode", "ScaleWithScreenSize") == "ScaleWithScreenSize" &&
        j.value("screenMatchMode", "MatchWidthOrHeight") != "Expand")
      out.push_back(file);
    for (const auto& [k, v] : j.items()) CollectCuttingCanvases(v, file, out);
  } else if (j.is_array()) {
    for (const auto& v : j) CollectCuttingCanvases(v, file, out);
  }
}

TEST(ScreensFit, EveryShippedCanvasKeepsItsWholeLayoutOnAnyAspect) {
  std::vector<std::string> cutting;
  int canvases = 0;
  for (const char* dir : {"screens", "levels", "services"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(IB_SOURCE_DIR) / "assets" / dir)) {
      if (e.path().extension() != ".prefab") continue;
      std::ifstream f(e.path());
      nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << e.path();
      canvases += j.dump().find("\"Canvas\"") != std::string::npos;
      CollectCuttingCanvases(j, fs::relative(e.path(), IB_SOURCE_DIR).string(), cutting);
    }
  }
  EXPECT_GT(canvases, 10) << "the screens were not found";
  for (const std::string& file : cutting)
    ADD_FAILURE() << file << ": a canvas scales by width or height alone; give it \"screenMatchMode\": \"Expand\"";
}

}  // namespace
