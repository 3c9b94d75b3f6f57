#pragma once
// The main of every benchmark program: the Qt application the code under
// measure needs, then Google Benchmark.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define BROVENAL_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {              \
        QCoreApplication app(argc, argv);          \
        benchmark::Initialize(&argc, argv);        \
        benchmark::RunSpecifiedBenchmarks();       \
        benchmark::Shutdown();                     \
        return 0;                                  \
    }
