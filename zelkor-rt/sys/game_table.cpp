// The accepted game table: the last pointer read from ZELKOR_GAME_TABLE that
// carried the right magic and version. A table the host replaces with one we
// do not know leaves the previous one in use.
#include "zelkor-rt/sys/game_table.h"

#include "zelkor-rt/base/per_load.h"

namespace zelkor {

namespace {

ZK_PER_LOAD const GameTable* g_accepted;

bool table_ok(const GameTable* table) {
  for (usize i = 0; i < 8; ++i)
    if (table->magic[i] != GAME_TABLE_MAGIC[i]) return false;
  return table->version == GAME_TABLE_VERSION;
}

}  // namespace

void refresh_game_table() {
  // The host may hand the pointer over at any time; read it once.
  const GameTable* table = __atomic_load_n(&ZELKOR_GAME_TABLE, __ATOMIC_ACQUIRE);
  if (table != nullptr && table_ok(table)) __atomic_store_n(&g_accepted, table, __ATOMIC_RELEASE);
}

const GameTable* accepted_game_table() { return __atomic_load_n(&g_accepted, __ATOMIC_ACQUIRE); }

}  // namespace zelkor
