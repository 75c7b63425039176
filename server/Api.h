#pragma once
// The web API's requests and answers, apart from the HTTP transport: each
// request is checked in full before anything reaches the store, and a bad
// one gets a 400 with nothing stored.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Store.h"

namespace ibserver {

/// Query parameters, already percent-decoded; a key may repeat (a bad request).
using Params = std::multimap<std::string, std::string>;

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
};

struct ApiOptions {
  int rankListLength = 50;  ///< rows of each rank list
  std::string abTestPath = "/api/testab.php";
};

class Api {
 public:
  Api(Store& store, ApiOptions options = {}) : store_(store), options_(std::move(options)) {}
  /// Answers one GET of `path` with `params`.
  Answer Handle(const std::string& path, const Params& params);

 private:
  Answer Log(const Params& p);
  Answer RankInfo(const Params& p);
  Answer Nickname(const Params& p);
  Answer Switches();
  Answer UpdateInfo();
  Answer AbTest(const Params& p);

  Store& store_;
  ApiOptions options_;
};

/// Splits a raw query ("a=1&b=x%20y") into decoded pairs; "+" is a blank.
/// False for a malformed escape or a piece without "=".
bool ParseQuery(std::string_view query, Params& out);

/// UTF-8 without overlong forms, surrogates or control characters.
bool ValidText(std::string_view s);

}  // namespace ibserver
