/*
 * Turns an SQLite result code and the engine's own message into one Russian sentence for the user.
 * The code picks the branch: a general statement error and a broken constraint go on to helpers
 * that read the message for the table, field or function it names, while the other known codes
 * have a fixed text. The helpers match the engine's English wording literally, so wording they
 * don't recognise falls through to a general sentence. Nothing is stored between calls except the
 * compiled patterns.
 */
#include "platform/db/engineerrors.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace platform::db {

namespace {

// What follows the engine's "prefix: " in its message, or an empty text.
QString named(const QString& message, const char* prefix) {
    // The colon and space belong to the match, so "no such table: tovar_code" gives "tovar_code".
    // Callers take an empty result as "not this message", and go on to the next prefix.
    const QString p = QLatin1String(prefix) + QStringLiteral(": ");
    return message.startsWith(p) ? message.mid(p.size()) : QString();
}

// The statement errors name what they miss; those names are kept.
QString statementError(const QString& m) {
    if (QString t = named(m, "no such table"); !t.isEmpty())
        return QStringLiteral("Не найдена таблица или запрос '%1'.").arg(t);
    if (QString c = named(m, "no such column"); !c.isEmpty())
        return QStringLiteral("Не найдено поле '%1'.").arg(c);
    if (QString f = named(m, "no such function"); !f.isEmpty())
        return QStringLiteral("Неизвестная функция '%1' в выражении.").arg(f);
    if (QString s = named(m, "no such collation sequence"); !s.isEmpty())
        return QStringLiteral("Неизвестный порядок сортировки '%1'.").arg(s);
    if (QString c = named(m, "ambiguous column name"); !c.isEmpty())
        return QStringLiteral("Поле '%1' есть в нескольких таблицах запроса.").arg(c);
    // Two names have to be cut out here, which a plain prefix test can't do: "table t has no
    // column named x" yields t and x. Being static, the pattern is compiled once.
    static const QRegularExpression noColumnNamed(QStringLiteral("^table (\\S+) has no column named (\\S+)$"));
    if (const auto hit = noColumnNamed.match(m); hit.hasMatch())
        return QStringLiteral("В таблице '%1' нет поля '%2'.").arg(hit.captured(1), hit.captured(2));
    // The greedy group runs up to the last quote before ": syntax error", so a token that is
    // itself a quote is still captured whole.
    static const QRegularExpression near(QStringLiteral("^near \"(.*)\": syntax error$"));
    if (const auto hit = near.match(m); hit.hasMatch())
        return QStringLiteral("Синтаксическая ошибка в запросе около '%1'.").arg(hit.captured(1));
    if (m == QLatin1String("incomplete input")) return QStringLiteral("Синтаксическая ошибка: запрос не закончен.");
    // Unrecognised wording keeps the engine's English text after the Russian lead, so the detail
    // isn't lost.
    return QStringLiteral("Ошибка в запросе к базе данных: ") + m;
}

// A key over several fields arrives as one list, as in "UNIQUE constraint failed: t.a, t.b", and
// the whole list goes between the quotes.
QString constraintError(const QString& m) {
    if (QString c = named(m, "UNIQUE constraint failed"); !c.isEmpty())
        return QStringLiteral("Повторяющееся значение в поле '%1': такая запись уже есть.").arg(c);
    if (QString c = named(m, "NOT NULL constraint failed"); !c.isEmpty())
        return QStringLiteral("Поле '%1' не может быть пустым.").arg(c);
    // This message has no ": name" tail, so named() would find nothing in it; the start of the
    // text is compared instead.
    if (m.startsWith(QStringLiteral("FOREIGN KEY constraint failed")))
        return QStringLiteral("Нарушена связь между таблицами: нет связанной записи.");
    // Other constraints, CHECK among them, end here without their name.
    return QStringLiteral("Нарушено условие целостности данных.");
}

}  // namespace

QString EngineDescription(int code, const QString& engineMessage) {
    // The low byte of an extended code is its primary code: 2067 (a UNIQUE violation) & 0xff is
    // 19, SQLITE_CONSTRAINT. Without the mask extended codes would drop to the default branch.
    switch (code & 0xff) {
    case SQLITE_ERROR: return statementError(engineMessage);
    case SQLITE_CONSTRAINT: return constraintError(engineMessage);
    case SQLITE_INTERNAL: return QStringLiteral("Внутренняя ошибка ядра базы данных.");
    case SQLITE_PERM: return QStringLiteral("Нет разрешения на доступ к базе данных.");
    case SQLITE_ABORT: return QStringLiteral("Операция с базой данных прервана.");
    case SQLITE_BUSY: return QStringLiteral("База данных занята другим процессом.");
    case SQLITE_LOCKED: return QStringLiteral("Таблица базы данных заблокирована.");
    case SQLITE_NOMEM: return QStringLiteral("Недостаточно памяти.");
    case SQLITE_READONLY: return QStringLiteral("База данных открыта только для чтения: запись невозможна.");
    case SQLITE_INTERRUPT: return QStringLiteral("Операция с базой данных прервана.");
    case SQLITE_IOERR: return QStringLiteral("Ошибка ввода-вывода при обращении к файлу базы данных.");
    case SQLITE_CORRUPT: return QStringLiteral("Файл базы данных поврежден.");
    case SQLITE_FULL: return QStringLiteral("Недостаточно места на диске для базы данных.");
    case SQLITE_CANTOPEN: return QStringLiteral("Не удается открыть файл базы данных.");
    case SQLITE_PROTOCOL: return QStringLiteral("Ошибка блокировки файла базы данных.");
    case SQLITE_SCHEMA: return QStringLiteral("Структура базы данных изменилась: повторите операцию.");
    case SQLITE_TOOBIG: return QStringLiteral("Слишком большое значение или запрос.");
    case SQLITE_MISMATCH: return QStringLiteral("Несоответствие типа данных.");
    case SQLITE_MISUSE: return QStringLiteral("Недопустимое обращение к ядру базы данных.");
    case SQLITE_NOLFS: return QStringLiteral("Файл базы данных слишком велик для этой системы.");
    case SQLITE_AUTH: return QStringLiteral("Операция с базой данных не разрешена.");
    case SQLITE_RANGE: return QStringLiteral("Номер параметра запроса вне допустимого диапазона.");
    case SQLITE_NOTADB: return QStringLiteral("Файл не является базой данных или поврежден.");
    // Shows the code as it came, extended bits included, not the masked value.
    default: return QStringLiteral("Ошибка ядра базы данных (%1).").arg(code);
    }
}

}  // namespace platform::db
