#include "Store.h"

namespace ibserver {

std::unique_ptr<Store> OpenPostgresStore(const std::string&, std::string& error) {
  error = "this build has no PostgreSQL backend";
  return nullptr;
}

}  // namespace ibserver
