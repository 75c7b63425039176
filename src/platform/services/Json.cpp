#include "platform/Json.h"

#include "platform/Log.h"

namespace ib {

std::optional<Json> JsonParse(std::string_view text, const std::string& where) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // The parser's message says where in the text it went wrong.
    Log::Error(where, ": ", e.what());
    return std::nullopt;
  }
}

void JsonLogWrongType(const std::string& where, const char* key, const std::string& why) {
  Log::Error(where, ": field \"", key, "\" ", why, "; keeping its default");
}

}  // namespace ib
