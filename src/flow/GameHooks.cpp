/*
 * Holds the process's single hook table, built on first use.
 */
#include "flow/GameHooks.h"

namespace ib {

GameHooks& GameHooks::Get() {
  static GameHooks hooks;
  return hooks;
}

void GameHooks::Reset() { Get() = GameHooks(); }

}  // namespace ib
