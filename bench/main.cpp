/*
 * Runs the registered benchmarks with log echo off, or returns 1 before any when an argument goes
 * unrecognised.
 */
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/log.h"

int main(int argc, char** argv) {
    vm::Log::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
