// The state of one load of the library. A mapped library starts with every
// static at zero; each static that belongs to the load (what was looked up,
// checked, stored or logged once) is defined with ZK_PER_LOAD, which gathers
// them all in one section of the native test programs, so that a test starts
// a fresh load with one call (start_fresh_load_for_tests, sys/per_load.h).
//
// A new static of this kind gets ZK_PER_LOAD and a meaning for zero. Not
// marked: what a test installs (the fakes behind the test seams) and what
// owns memory for the life of the process (the log, the action queue's
// storage).
#pragma once

#if defined(_WIN32)
#define ZK_PER_LOAD
#else
#define ZK_PER_LOAD __attribute__((section("zk_per_load")))
#endif
