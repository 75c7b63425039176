/*
 * Checks how JSON text is read into plain structs whose fields already hold defaults. Read parses
 * the text and converts it to a Record, whose ReadJson reads one member after another, going down
 * into Points and arrays. The "where" string travels along and grows on the way, so that a logged
 * error names the exact place, such as config.json.path[0]. A member that is missing or has the
 * wrong type leaves its default standing.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

#include "platform/Log.h"

namespace ib {
namespace {

// The defaults differ from zero and from each other, so a field left alone can be told from one
// that was cleared or mixed up.
struct Point {
  float x = 1, y = 2;
};
void ReadJson(const Json& j, Point& p, const std::string& where) {
  JsonRead(j, "x", p.x, where);
  JsonRead(j, "y", p.y, where);
}

struct Record {
  int32_t id = -1;
  float weight = 0.5f;
  bool isFree = true;
  std::string name = "none";
  // Not empty by default, so the tests can tell an array that was replaced or left alone from one
  // that was appended to or cleared.
  std::vector<int32_t> keys = {7};
  std::vector<Point> path;
  Point at;
};
void ReadJson(const Json& j, Record& r, const std::string& where) {
  JsonRead(j, "id", r.id, where);
  JsonRead(j, "weight", r.weight, where);
  JsonRead(j, "isFree", r.isFree, where);
  JsonRead(j, "name", r.name, where);
  JsonRead(j, "keys", r.keys, where);
  JsonRead(j, "path", r.path, where);
  JsonRead(j, "at", r.at, where);
}

// Pass only well-formed JSON: the parse result is dereferenced as it is.
Record Read(const char* text) {
  Record r;
  JsonConvert(*JsonParse(text, "test"), r, "config.json");
  return r;
}

TEST(JsonRead, MembersPresentAreReadAndMissingOnesKeepTheirDefaults) {
  Record r = Read(R"({"id": 3, "weight": 2, "name": "小明", "keys": [1, 2],
                      "path": [{"x": 5}, {"y": 6}], "at": {"x": -1, "y": 0.25}, "extra": 1})");
  EXPECT_EQ(r.id, 3);
  EXPECT_EQ(r.weight, 2.0f);
  EXPECT_TRUE(r.isFree);
  EXPECT_EQ(r.name, "小明");
  EXPECT_EQ(r.keys, (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(r.path.size(), 2u);
  EXPECT_EQ(r.path[0].x, 5.0f);
  // Defaults hold inside array elements too: {"x": 5} keeps y at 2, and {"y": 6} keeps x at 1.
  EXPECT_EQ(r.path[0].y, 2.0f);
  EXPECT_EQ(r.path[1].x, 1.0f);
  EXPECT_EQ(r.at.x, -1.0f);
  EXPECT_EQ(r.at.y, 0.25f);

  // A null counts as a missing member.
  Record none = Read(R"({"id": null})");
  EXPECT_EQ(none.id, -1);
  EXPECT_EQ(none.keys, std::vector<int32_t>{7});
}

TEST(JsonRead, WrongTypesAreLoggedWithRecordAndFieldAndKeepTheDefault) {
  struct Case {
    const char* json;
    const char* logged;
  };
  // 4294967296 is 2^32, a whole number that does not fit int32_t, so it is refused rather than
  // wrapped to 0. In [1, "two"] one bad element rejects the whole array, and keys stays {7}
  // instead of becoming {1}.
  const Case cases[] = {
      {R"({"id": "3"})", R"(config.json: field "id" should be an integer but is string)"},
      {R"({"id": 2.5})", R"(field "id" should be an integer but is number)"},
      {R"({"id": 4294967296})", R"(field "id" should be an integer)"},
      {R"({"weight": true})", R"(field "weight" should be a number but is boolean)"},
      {R"({"isFree": 1})", R"(field "isFree" should be a boolean but is number)"},
      {R"({"name": 5})", R"(field "name" should be a string but is number)"},
      {R"({"keys": [1, "two"]})", R"(field "keys" element [1] should be an integer but is string)"},
      {R"({"at": [1, 2]})", R"(field "at" should be an object but is array)"},
      {R"({"path": [{"x": "left"}]})", R"(config.json.path[0]: field "x" should be a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A fresh capture for each case, so a message from an earlier one cannot satisfy the check.
    LogCapture log;
    Record r = Read(c.json);
    EXPECT_TRUE(log.Has(LogLevel::Error, c.logged)) << log.Text();
    EXPECT_EQ(r.id, -1);
    EXPECT_EQ(r.weight, 0.5f);
    EXPECT_TRUE(r.isFree);
    EXPECT_EQ(r.name, "none");
    EXPECT_EQ(r.keys, std::vector<int32_t>{7});
    EXPECT_EQ(r.at.x, 1.0f);
  }
  Record whole = Read(R"({"id": 3.0})");
  EXPECT_EQ(whole.id, 3) << "a whole number written with a point is still an integer";
}

TEST(JsonParse, MalformedTextIsLoggedWithWhereItCameFrom) {
  LogCapture log;
  EXPECT_FALSE(JsonParse("{\"a\": ", "levels/chapter1.json"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "levels/chapter1.json: ")) << log.Text();
  EXPECT_TRUE(JsonParse("[1, 2]", "x"));
}

}  // namespace
}  // namespace ib
