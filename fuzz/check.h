// check.h -- what the fuzz targets share: an assertion that aborts, so libFuzzer keeps the input,
// and the headless screen they draw on.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "screen/headless/display.h"

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

inline void open_screen_for_fuzzing() {
    screen::headless::open();
    // Opening took SIGINT, SIGTERM and SIGHUP for the game's orderly exit. Handing them back lets
    // libFuzzer put in its own, so that an interrupted run stops with its statistics rather than
    // as a target that exited.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
}
