// A fresh load of the library for native tests: every ZK_PER_LOAD static
// (base/per_load.h) back to zero and the action queue emptied, as a new
// mapping of the library would have them. The host's link record is left as
// it is; the stored link is gone until an entry point (or a test) stores it.
#pragma once

namespace zelkor {

void start_fresh_load_for_tests();

}  // namespace zelkor
