#include "core/startup.h"

#include "core/context.h"
#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/upgrade.h"
#include "core/values.h"
#include "core/workstationconfig.h"
#include "platform/text/textfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void copyFile(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile())
        throw Error(errnum::FILE_NOT_FOUND, QStringLiteral("Файл не найден: '%1'").arg(QDir::toNativeSeparators(from)));
    QFile::remove(to);  // a copy of the same second is replaced
    QFile src(from);
    if (!src.copy(to))
        throw Error(errnum::PERMISSION_DENIED, QStringLiteral("Не удается скопировать '%1' в '%2': %3")
                                                   .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                                        src.errorString()));
}

// A crash may have left a hot journal beside the file: opening it once lets
// the engine roll that back, so the copy and the compacted file are whole.
void settleWorkingFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return;
    try {
        platform::db::Connection c;
        c.open(QStringLiteral("Data Source=") + path);
        c.close();
    } catch (const Error&) {
        // Not a database: the compaction says so.
    }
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
    if (!CompactDatabase()) {
        ui::msgBox(QStringLiteral("Не удалось сжать/восстановить базу данных."));
        ui::End(0);
    }
    if (!dbsOpen()) ui::End(0);
    if (TypeOfProgram()) {
        if (frontEnds.showRestaurant) frontEnds.showRestaurant();
    } else {
        if (frontEnds.showCashier) frontEnds.showCashier();
        setAppHelpFile(folderWithSeparator() + QStringLiteral("rivudevaruri.chm"));
    }
}

bool CompactDatabase() {
    const QString f = folderWithSeparator();
    const QString stamp = ui::clock().now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString source = f + QStringLiteral("ShopTmp.mdb");

    try {
        const QString backup = f + QStringLiteral("backup");
        if (!QFileInfo(backup).isDir() && !QDir().mkpath(backup))
            throw Error(errnum::PATH_NOT_FOUND,
                        QStringLiteral("Не удается создать папку '%1'").arg(QDir::toNativeSeparators(backup)));
        workstation().backupFilePath = backup + QDir::separator() + QStringLiteral("ShopTmp_") + stamp + QStringLiteral(".mdb");
        settleWorkingFile(source);
        copyFile(source, workstation().backupFilePath);
    } catch (const Error& e) {
        ReportError(QStringLiteral("FirstPath: CompactDatabase - Err1: "), e);
        return false;
    }

    // The compacted file is made beside the working one and takes its place
    // only when complete, so there is never a moment without a working file.
    const QString compacted = source + QStringLiteral(".compact");
    try {
        QFile::remove(compacted);  // left by an earlier start that did not finish
        (workstation().compactor ? workstation().compactor : VacuumInto)(workstation().backupFilePath, compacted);
        platform::text::commitTemp(compacted, source);
    } catch (const std::exception& e) {
        QFile::remove(compacted);
        if (!QFileInfo(source).isFile()) QFile::copy(workstation().backupFilePath, source);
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
            rs.update();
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
        rs.update();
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
