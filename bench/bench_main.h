#pragma once
// The main of every benchmark program: the Qt application the code under
// measure needs (the report engine measures its fonts), then Google Benchmark.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define BROVENAL_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {              \
        qputenv("QT_QPA_PLATFORM", "offscreen");   \
        QGuiApplication app(argc, argv);           \
        benchmark::Initialize(&argc, argv);        \
        benchmark::RunSpecifiedBenchmarks();       \
        benchmark::Shutdown();                     \
        return 0;                                  \
    }
