#pragma once
// The main of every benchmark program: the Qt application the code under
// measure needs (the report engine measures its fonts), then Google Benchmark.
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <benchmark/benchmark.h>

// A file connection string, as the shop's own.
inline QString connString(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
           QStringLiteral(";Persist Security Info=0");
}

// The shipped working database copied to `path`, writable.
inline void copyShippedWorkingDb(const QString& path) {
    QFile::copy(QStringLiteral(BROVENAL_SHIPPED_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

#define BROVENAL_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {              \
        qputenv("QT_QPA_PLATFORM", "offscreen");   \
        QGuiApplication app(argc, argv);           \
        benchmark::Initialize(&argc, argv);        \
        benchmark::RunSpecifiedBenchmarks();       \
        benchmark::Shutdown();                     \
        return 0;                                  \
    }
