#include "core/startup.h"

#include "core/context.h"
#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/upgrade.h"
#include "core/values.h"
#include "core/workstationconfig.h"
#include "platform/db/engineerrors.h"
#include "platform/text/textfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

using platform::Error;
namespace errnum = platform::errnum;
namespace ui = platform::ui;

namespace {

const QString kJetPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// The program folder with one trailing separator.
QString folderWithSeparator() {
    QString f = programFolder();
    if (!f.endsWith(u'/') && !f.endsWith(QDir::separator())) f += QDir::separator();
    return f;
}

QString engineMessage(sqlite3* db) {
    return db ? platform::db::EngineDescription(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)))
              : platform::db::EngineDescription(SQLITE_NOMEM, {});
}

bool damagedFile(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// The working file named as damaged, whichever step of the compaction found it.
Error damagedWorkingFile(const QString& working) {
    return Error(errnum::DB_E_DAMAGED, QStringLiteral("Файл базы данных '%1' поврежден или не является базой данных.")
                                           .arg(QDir::toNativeSeparators(working)));
}

// The engine's own exclusive lock on the working file, taken before the
// backup and held through the rename: no other process writes the file
// meanwhile, a hot journal left by a crash is rolled back and a WAL folded
// into the file first, so the backup and the compacted file hold exactly the
// committed data. It waits as long as any statement waits for a lock.
class EngineLock {
public:
    explicit EngineLock(const QString& path) : path_(path) {
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        platform::db::registerFunctions(db_);
        sqlite3_busy_timeout(db_, platform::db::kBusyTimeoutMs);
        // In this mode the connection keeps every lock it takes until it closes.
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        } else if ((rc & 0xff) == SQLITE_READONLY) {
            // A file this user may not write: a read lock keeps the writers out.
            rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        if (damagedFile(rc)) {
            // Copied as it is and refused by the compaction.
            damage_ = damagedWorkingFile(path_);
            return;
        }
        if (rc != SQLITE_OK) fail(rc);
        if (journalMode() == "wal") {
            rc = sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) fail(rc);
        }
    }
    ~EngineLock() { sqlite3_close_v2(db_); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // VACUUM INTO on this connection: another one would wait for this lock.
    void vacuumInto(const QString& destination) {
        if (damage_) throw *damage_;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray d = destination.toUtf8();
            sqlite3_bind_text(st, 1, d.constData(), d.size(), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (damagedFile(rc)) throw damagedWorkingFile(path_);
        if (rc != SQLITE_OK)
            throw platform::Error(errnum::DEVICE_IO, QStringLiteral("Не удается сжать базу данных '%1': %2")
                                                         .arg(QDir::toNativeSeparators(path_), engineMessage(db_)));
    }

private:
    QByteArray journalMode() {
        sqlite3_stmt* st = nullptr;
        QByteArray mode;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            mode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
        sqlite3_finalize(st);
        return mode;
    }
    [[noreturn]] void fail(int rc) {
        if (damagedFile(rc)) throw damagedWorkingFile(path_);
        const long number =
            (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? errnum::DB_E_LOCKED : errnum::DEVICE_IO;
        throw platform::Error(number, QStringLiteral("Не удается заблокировать базу данных '%1': %2")
                                          .arg(QDir::toNativeSeparators(path_), engineMessage(db_)));
    }

    QString path_;
    sqlite3* db_ = nullptr;
    std::optional<platform::Error> damage_;
};

// The backup: a hard link to the working file where the file system allows
// (taken under the engine's lock, so it is a whole database), else a copy
// read through `source`, a descriptor opened before the lock: closing a new
// one on the working file would drop the engine's locks on it.
void backupWorkingFile(QFile& source, const QString& from, const QString& to) {
    QFile::remove(to);  // a copy of the same second is replaced
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return;
    QFile copy(to);
    bool ok = source.seek(0) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray chunk;
    while (ok && !(chunk = source.read(1 << 20)).isEmpty()) ok = copy.write(chunk) == chunk.size();
    ok = ok && copy.flush() && ::fsync(copy.handle()) == 0;
    const QString why = copy.isOpen() ? copy.errorString() : source.errorString();
    copy.close();
    if (!ok) {
        QFile::remove(to);
        throw Error(errnum::PERMISSION_DENIED, QStringLiteral("Не удается скопировать '%1' в '%2': %3")
                                                   .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why));
    }
}

// The compacted file takes the working file's owner (where permitted) and mode.
void takeAttributes(const QString& compacted, const struct stat& working) {
    const QByteArray path = QFile::encodeName(compacted);
    if (::chown(path.constData(), working.st_uid, working.st_gid) != 0) {
        // Not permitted for another owner: the file stays this user's.
    }
    if (::chmod(path.constData(), working.st_mode & 07777) != 0)
        throw Error(errnum::PERMISSION_DENIED,
                    QStringLiteral("Не удается задать права файла '%1'").arg(QDir::toNativeSeparators(compacted)));
}

// The engine's quick check of the compacted file: a damaged database never
// takes the working name. The damage came from the working file.
void checkCompacted(const QString& path, const QString& working) {
    sqlite3* db = nullptr;
    QStringList findings;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        platform::db::registerFunctions(db);
        // Read through memory mapping: the check reads every page once, and
        // copying each into the page cache would cost a third more.
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    if (rc != SQLITE_DONE && !damagedFile(rc)) {
        const Error e(errnum::DEVICE_IO, QStringLiteral("Не удается проверить базу данных '%1': %2")
                                             .arg(QDir::toNativeSeparators(path), engineMessage(db)));
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        throw e;
    }
    if (rc != SQLITE_DONE) findings << engineMessage(db);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (findings != QStringList{QStringLiteral("ok")}) throw damagedWorkingFile(working);
}

QString dbGateConnection() {
    return kJetPrefix + path_to_prog() + QStringLiteral("db_gate.mdb") +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + dbGatePassword();
}

QString lostBackOfficeWarning(const QString& description) {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("При попытке подключения к БД приложение вернуло ошибку: ") + crlf + description + crlf +
           crlf + QStringLiteral("Отсутствие подключения к источнику данных может быть вызвано следующими причинами:") +
           crlf +
           QStringLiteral("1. Путь к БД либо имя БД указаны неверно. Возможно, это первый запуск приложения.") + crlf +
           QStringLiteral("2. Отсутствует физическое сетевое подключение к источнику данных.") + crlf + crlf +
           QStringLiteral("Пожалуйста, убедитесь в надежности и стабильности работы сетевого подключения к серверу, а "
                          "также проверьте настройки подключения к источнику данных в следующей форме. Для перехода к "
                          "форме с настройками закройте это окно.");
}

}  // namespace

QString BackupFilePath() { return workstation().backupFilePath; }
QString AppHelpFile() { return workstation().helpFile; }
void setAppHelpFile(const QString& path) { workstation().helpFile = path; }


void VacuumInto(const QString& source, const QString& destination) {
    platform::db::Connection c;
    c.open(QStringLiteral("Data Source=") + source);
    c.execute(QStringLiteral("VACUUM INTO ?"), {destination});
    c.close();
}

QString configurationFilePath() {
    const QString wanted = QStringLiteral("brovenal.ini");
    QString found;
    const QFileInfoList files = QDir(programFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.fileName() == wanted) return f.filePath();
        if (found.isEmpty() && f.fileName().compare(wanted, Qt::CaseInsensitive) == 0) found = f.filePath();
    }
    return found;
}

void Main(const FrontEnds& frontEnds) {
    // Before the backup: a second start must not touch the running one's file.
    if (PrevInstance()) {
        ui::msgBox(QStringLiteral("Программа уже запущена!"), ui::Buttons::OK, ui::Icon::None, QStringLiteral("Brovenal"));
        ui::End(0);
    }
    if (!CompactDatabase()) {
        ui::msgBox(QStringLiteral("Не удалось сжать/восстановить базу данных."));
        ui::End(0);
    }
    if (!dbsOpen()) ui::End(0);
    if (TypeOfProgram()) {
        if (frontEnds.showRestaurant) frontEnds.showRestaurant();
    } else {
        setAppHelpFile(folderWithSeparator() + QStringLiteral("rivudevaruri.chm"));
        if (frontEnds.showCashier) frontEnds.showCashier();
    }
}

bool PrevInstance() {
    Workstation& w = workstation();
    if (w.instanceLock.held()) return false;
    return w.instanceLock.take(folderWithSeparator() + QStringLiteral("ShopTmp.mdb")) ==
           InstanceLock::Result::HeldElsewhere;
}

bool CompactDatabase() {
    const QString f = folderWithSeparator();
    const QString stamp = ui::clock().now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString source = f + QStringLiteral("ShopTmp.mdb");
    // A linked working file is compacted beside the file it names, and that file is replaced.
    const QString working = QFileInfo(source).isSymLink() && QFileInfo(source).exists()
                                ? QFileInfo(source).canonicalFilePath()
                                : source;

    QFile workingFile(working);  // opened before the engine's lock, closed after it
    std::optional<EngineLock> lock;
    struct stat attributes {};
    try {
        const QString backup = f + QStringLiteral("backup");
        if (!QFileInfo(backup).isDir() && !QDir().mkpath(backup))
            throw Error(errnum::PATH_NOT_FOUND,
                        QStringLiteral("Не удается создать папку '%1'").arg(QDir::toNativeSeparators(backup)));
        workstation().backupFilePath = backup + QDir::separator() + QStringLiteral("ShopTmp_") + stamp + QStringLiteral(".mdb");
        if (!QFileInfo(working).isFile() || ::stat(QFile::encodeName(working).constData(), &attributes) != 0)
            throw Error(errnum::FILE_NOT_FOUND,
                        QStringLiteral("Файл не найден: '%1'").arg(QDir::toNativeSeparators(source)));
        if (!workingFile.open(QIODevice::ReadOnly))
            throw Error(errnum::PERMISSION_DENIED, QStringLiteral("Не удается открыть '%1': %2")
                                                       .arg(QDir::toNativeSeparators(working), workingFile.errorString()));
        lock.emplace(working);
        backupWorkingFile(workingFile, working, workstation().backupFilePath);
    } catch (const Error& e) {
        ReportError(QStringLiteral("FirstPath: CompactDatabase - Err1: "), e);
        return false;
    }

    // The compacted file is made beside the working one and takes its place
    // only when complete and sound, so there is never a moment without a
    // working file, and never a damaged one under its name.
    const QString compacted = working + QStringLiteral(".compact");
    try {
        QFile::remove(compacted);  // left by an earlier start that did not finish
        if (workstation().compactor)
            workstation().compactor(workstation().backupFilePath, compacted);
        else
            lock->vacuumInto(compacted);
        takeAttributes(compacted, attributes);
        checkCompacted(compacted, working);
        platform::text::commitTemp(compacted, working);
    } catch (const std::exception& e) {
        QFile::remove(compacted);
        if (!QFileInfo(working).isFile()) QFile::copy(workstation().backupFilePath, working);
        ReportError(QStringLiteral("FirstPath: CompactDatabase - Err2: "), asError(e));
        return false;
    }
    return true;
}

bool dbsOpen() {
    platform::db::Connection& local = LocalConnection();
    QString workingString;
    if (!configurationFilePath().isEmpty()) {
        workingString = PathToShopTmpFromINI();
        if (workingString.isEmpty()) {
            ui::msgBox(QStringLiteral("Ошибка чтения конфигурационного файла"));
            return false;
        }
    } else {
        workingString = kJetPrefix + folderWithSeparator() + QStringLiteral("ShopTmp.mdb;Persist Security Info=0");
    }

    try {
        local.open(workingString);
    } catch (const Error& e) {
        ShowError(e);
        ui::End(0);
    }

    if (!base_updater()) {
        ui::msgBox(QStringLiteral("Невозможно обновить структуру базы данных."));
        ui::End(0);
    }

    platform::db::Connection& main = MainConnection();
    try {
        main.open(PathToMyBase());
        return true;
    } catch (const Error& e) {
        ui::msgBox(lostBackOfficeWarning(MaskPasswords(e.description())), ui::Buttons::OK, ui::Icon::Exclamation,
                   ui::applicationTitle());
    }
    {
        QString edited = main.connectionString();
        if (workstation().editConnectionString && workstation().editConnectionString(edited))
            main.setConnectionString(edited);
    }
    try {
        Recordset rs = OpenStatic(QStringLiteral("select * from settings"), local);
        if (!rs.eof()) {
            rs.setValue(QStringLiteral("path_to_database"), main.connectionString());
            SaveSettingsRow(rs, local);
        }
    } catch (const std::exception&) {
        // Not stored: the next start shows the same warning and dialog.
    }
    ui::End(0);
}

QString PathToShopTmpFromINI() {
    return Trap(QStringLiteral("BrovenalFunctions: PathToShopTmpFromINI"), QString(), [] {
        QString path = configurationFilePath();
        if (path.isEmpty()) path = folderWithSeparator() + QStringLiteral("brovenal.ini");
        // The first line that is no comment, taken whole; an empty line counts.
        for (const QString& line : platform::text::readLines(path))
            if (!line.startsWith(u'#')) return line;
        return QString();
    });
}

QString PathToMyBase() {
    QString result;
    TrapVoid(QStringLiteral("BrovenalFunctions: PathToMyBase"), [&] {
        Recordset rs = OpenStatic(QStringLiteral("select * from settings"), LocalConnection());
        if (rs.eof()) return;
        result = NullToDefault(rs.value(QStringLiteral("path_to_database")), QString()).toString();

        const QString marker = folderWithSeparator() + QStringLiteral("db_gate.ini");
        if (!QFileInfo::exists(marker) || !result.contains(QStringLiteral("db_gate.mdb"), Qt::CaseInsensitive))
            return;
        result = dbGateConnection();
        rs.setValue(QStringLiteral("path_to_database"), result);
        // An empty exchange folder counts as missing.
        const QString output = NullToDefault(rs.value(QStringLiteral("path_to_output")), QString()).toString();
        if (output.isEmpty() || !QFileInfo(output).isDir())
            rs.setValue(QStringLiteral("path_to_output"), path_to_prog() + QStringLiteral("grr") + QDir::separator());
        SaveSettingsRow(rs, LocalConnection());
        if (!QFile::remove(marker))
            throw Error(errnum::PERMISSION_DENIED,
                        QStringLiteral("Не удается удалить файл '%1'").arg(QDir::toNativeSeparators(marker)));
    });
    return result;
}

bool TypeOfProgram() {
    return Trap(QStringLiteral("FirstPath: TypeOfProgram "), false, [] {
        Recordset rs = OpenStatic(QStringLiteral("select program_type from settings"), LocalConnection());
        bool restaurant = false;
        if (!rs.eof()) restaurant = NullToDefault(rs.value(QStringLiteral("program_type")), false).toBool();
        rs.close();
        return restaurant;
    });
}

}  // namespace core
