#include "platform/Json.h"

#include "platform/Log.h"

namespace ib {

std::optional<Json> JsonParse(std::string_view text, const std::string& where) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    // Parse again only to learn where it went wrong; bad data is rare.
    std::string why = "malformed JSON";
    try {
      (void)Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
      why = e.what();
    }
    Log::Error(where, ": ", why);
    return std::nullopt;
  }
  return j;
}

void JsonLogWrongType(const std::string& where, const char* key, const std::string& why) {
  Log::Error(where, ": field \"", key, "\" ", why, "; keeping its default");
}

}  // namespace ib
