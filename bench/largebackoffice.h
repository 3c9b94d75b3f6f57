#pragma once
// A large back office for the benchmarks: N goods with about three stock
// batches each at the two points, barcodes in the demo's forms (EAN-13,
// EAN-8 and weight codes), and M buyers with discount cards. Generated once
// into a file under the build folder, named by the schema it was made from,
// and reused by later runs.
#include "bench_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// The EAN check digit of the digits given (12 for EAN-13, 7 for EAN-8).
inline char eanCheck(const std::string& digits) {
    int sum = 0;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) sum += (digits[n - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return char('0' + (10 - sum % 10) % 10);
}

// The barcode stored for goods i (1-based), as the back office holds it, and
// one that a scanner sends for it.
struct Barcodes {
    std::string stored, scanned;
};
inline Barcodes barcodeOf(long i) {
    char buf[32];
    if (i % 10 == 0 && i / 10 < 100000) {  // weight goods: "25", five digits, five zeros
        std::snprintf(buf, sizeof buf, "25%05ld", i / 10);
        const std::string stem = buf;
        const std::string scanned = stem + "00750";
        return {stem + "00000", scanned + eanCheck(scanned)};
    }
    if (i % 10 == 7 && i / 10 < 100000) {  // EAN-8
        std::snprintf(buf, sizeof buf, "46%05ld", i / 10);
        const std::string s = std::string(buf) + eanCheck(buf);
        return {s, s};
    }
    std::snprintf(buf, sizeof buf, "482%09ld", i);
    const std::string s = std::string(buf) + eanCheck(buf);
    return {s, s};
}

inline std::string cardOf(long buyer) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "28%010ld", buyer);
    return std::string(buf) + eanCheck(buf);
}

// The back office file for `goods` goods and `buyers` buyers; made when missing.
inline QString largeBackOffice(long goods, long buyers) {
    QFile schema(QStringLiteral(BROVENAL_BACKOFFICE_SQL));
    if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("no back-office schema");
    const QByteArray script = schema.readAll();
    const QString dir = QStringLiteral(BROVENAL_BENCH_DATA);
    QDir().mkpath(dir);
    const QString version = QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha1).toHex().left(12));
    const QString path = dir + QStringLiteral("/backoffice_%1_%2_%3.db").arg(goods).arg(buyers).arg(version);
    if (QFileInfo::exists(path)) return path;
    const QString tmp = path + QStringLiteral(".tmp");
    QFile::remove(tmp);
    {
        QFile empty(tmp);  // an empty file is an empty database
        if (!empty.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create " + tmp.toStdString());
    }
    {
        BareFile file(tmp);
        sqlite3* db = file.db();
        exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        exec(db, script.toStdString());
        exec(db, "BEGIN");
        exec(db, "INSERT INTO izmer VALUES (1, 'шт'), (2, 'кг');"
                 "INSERT INTO articl VALUES (1, 'Розничная продажа', 0, 0);"
                 "INSERT INTO \"user\" (user_number, user_name) VALUES (5, 'кассир');"
                 "INSERT INTO point (point_number, name_point, closed, post) VALUES (1, 'Торговый зал', 0, 0),"
                 " (2, 'Кафе', 0, 0), (10, 'Покупатель', 0, 1);");
        std::mt19937 rnd(20261219);
        {
            Bare tovar(db, "INSERT INTO tovar VALUES (?, ?, ?, 1)");
            Bare code(db, "INSERT INTO tovar_code VALUES (?, ?, ?)");
            Bare reestr(db, "INSERT INTO reestr VALUES (?, ?, ?, ?, ?)");
            long batch = 0;
            for (long g = 1; g <= goods; ++g) {
                tovar.i(1, g).t(2, "Товар " + std::to_string(g)).i(3, g % 10 == 0 ? 2 : 1).all();
                code.i(1, g).t(2, barcodeOf(g).stored).i(3, g).all();
                const int batches = 2 + int(rnd() % 3);  // 2 to 4, three on average
                for (int b = 0; b < batches; ++b)
                    reestr.i(1, ++batch).i(2, 1 + b % 2).i(3, g).d(4, double(rnd() % 500) / 10)
                        .d(5, 1 + double(rnd() % 100000) / 100).all();
            }
        }
        {
            Bare point(db, "INSERT INTO point VALUES (?, ?, 0, 1, NULL, 0, ?, 1, ?)");
            for (long b = 1; b <= buyers; ++b)
                point.i(1, 1000 + b).t(2, "Покупатель " + std::to_string(b)).t(3, cardOf(b))
                    .d(4, double(1 + b % 10) / 100).all();
        }
        exec(db, "COMMIT");
    }
    if (!QFile::rename(tmp, path)) throw std::runtime_error("cannot publish " + path.toStdString());
    return path;
}

}  // namespace bench
