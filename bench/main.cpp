/*
 * Hands the command line to the harness and exits with its status.
 */
#include "bench/bench.h"

int main(int Count, char** Arguments) { return RunBenchmarks({Arguments, static_cast<size_t>(Count)}); }
