// The reference server's request handling: one GET a run, its path chosen by
// the first byte and its raw query the rest, answered over a store in memory.
// Whatever comes in, the answer is a status and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Api.h"
#include "Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<ibserver::Store> store = [] {
    std::string error;
    auto s = ibserver::OpenSqliteStore(":memory:", error);
    if (!s) std::abort();
    return s;
  }();
  static const char* const kPaths[] = {
      "/api/log.php",        "/api/rankinfo.php", "/api/nickname.php", "/api/functionswitch.php",
      "/api/updateInfo.php", "/api/testab.php",   "/api/unknown.php"};
  if (size == 0) return 0;
  const std::string path = kPaths[data[0] % (sizeof(kPaths) / sizeof(kPaths[0]))];
  std::string_view query(reinterpret_cast<const char*>(data) + 1, size - 1);
  ibserver::Params params;
  if (!ibserver::ParseQuery(query, params)) return 0;
  ibserver::Api api(*store);
  ibserver::Answer answer = api.Handle(path, params);
  if (answer.status != 200 && answer.status != 400 && answer.status != 404) std::abort();
  return 0;
}
