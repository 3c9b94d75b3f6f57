// Builds a database from SQL files with the program's own functions and
// collation, which the back office's indexes are declared with.
//   sqlscript <database> <file.sql>...
#include "platform/db/connection.h"

#include <QFile>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <database> <file.sql>...\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }
    platform::db::registerFunctions(db);
    for (int i = 2; i < argc; ++i) {
        QFile f(QFile::decodeName(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            sqlite3_close(db);
            return 1;
        }
        char* err = nullptr;
        if (sqlite3_exec(db, f.readAll().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[i], err ? err : "error");
            sqlite3_free(err);
            sqlite3_close(db);
            return 1;
        }
    }
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
