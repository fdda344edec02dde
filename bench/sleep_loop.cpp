// sleep_loop.cpp -- a bare loop of 10 ms sleeps, built for Windows with the game's toolchain and
// run the way the game runs (under Wine in `make windows-speed`): the pace this system allows the
// game's line, beside which the game's own steps a second are read.
//
//   sleep_loop.exe MILLISECONDS     writes the number of sleeps done into sleeps.txt
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    const auto length = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 5000);
    timeBeginPeriod(1);  // as the game asks, for the same sleeps
    const auto end = std::chrono::steady_clock::now() + length;
    int count = 0;
    for (; std::chrono::steady_clock::now() < end; ++count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream("sleeps.txt") << count << "\n";
    return 0;
}
