#pragma once
// The databases the web API server's tests run over: a SQLite file always,
// and PostgreSQL when tools/with-postgres.sh started a server for the run
// (IB_TEST_POSTGRES), each test in a database of its own.
#include <libpq-fe.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace ib::test {

inline std::vector<std::string> TestBackends() {
  std::vector<std::string> b = {"sqlite"};
  if (std::getenv("IB_TEST_POSTGRES")) b.push_back("postgresql");
  return b;
}

/// A new, empty database of `backend`; "" (with `error`) when none can be made.
inline std::string FreshDatabase(const std::string& backend, const std::string& dir, std::string& error) {
  if (backend == "sqlite") return "sqlite:" + dir + "/server.db";
  const char* admin = std::getenv("IB_TEST_POSTGRES");
  if (!admin) return error = "IB_TEST_POSTGRES is not set", "";
  std::string name = "ib_" + std::to_string(std::random_device{}()) + std::to_string(std::random_device{}());
  PGconn* c = PQconnectdb(admin);
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) error = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) return "";
  std::string base = admin;
  return base.substr(0, base.rfind('/') + 1) + name;
}

}  // namespace ib::test
