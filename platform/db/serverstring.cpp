/*
 * Turns a semicolon-separated connection string into a ServerLogin, turns that login into an ODBC
 * string for the FreeTDS driver, and hides passwords in text. Reading goes in layers: the string
 * is cut into parts, the parts become key and value pairs without their quotes, and the pairs fill
 * the login. The two formats protect special characters differently, by doubled quotes in one and
 * braces in the other, so each has its own quoting function. A missing server, a bad port or a
 * request for a Windows login ends in a thrown Error.
 */
#include "platform/db/serverstring.h"

#include "platform/error.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace platform::db {

namespace {

// The whole key must match apart from case, and inner spaces count: "user id" matches "User ID",
// "userid" does not.
bool keyIs(const QString& key, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool isTrue(const QString& v) {
    return keyIs(v.trimmed(), {"sspi", "true", "yes"});
}

[[noreturn]] void refuse(const QString& why) { throw Error(errnum::E_FAIL, why); }

}  // namespace

// Cuts at each ";" outside a quoted value and leaves quotes and blanks in place, so joining the
// parts with ";" gives the same string back. A quote opens only as the first non-blank character
// after "=": PWD="a;b";UID=x gives two parts, and in PWD=a"b the quote is plain text. An unclosed
// quote takes the rest of the string into its part.
QStringList connectionStringParts(const QString& cs) {
    QStringList parts;
    int start = 0;
    bool inValue = false, valueStarted = false;
    QChar quote;
    for (int i = 0; i < cs.size(); ++i) {
        const QChar c = cs[i];
        if (!quote.isNull()) {
            if (c != quote) continue;
            if (i + 1 < cs.size() && cs[i + 1] == quote) ++i;  // a doubled quote stands for itself
            else quote = QChar();
            continue;
        }
        if (c == u';') {
            parts << cs.mid(start, i - start);
            start = i + 1;
            inValue = valueStarted = false;
        } else if (!inValue) {
            inValue = c == u'=';
        } else if (!valueStarted && !c.isSpace()) {
            valueStarted = true;
            if (c == u'"' || c == u'\'') quote = c;
        }
    }
    parts << cs.mid(start);
    return parts;
}

// Blanks outside the quotes go, those inside stay. "a""b" becomes a"b, and text after the closing
// quote is dropped.
QString unquotedValue(const QString& written) {
    const QString v = written.trimmed();
    if (v.isEmpty() || (v[0] != u'"' && v[0] != u'\'')) return v;
    const QChar q = v[0];
    QString out;
    for (int j = 1; j < v.size(); ++j) {
        if (v[j] != q) {
            out += v[j];
        } else if (j + 1 < v.size() && v[j + 1] == q) {
            out += q;
            ++j;
        } else {
            break;
        }
    }
    return out;
}

// The inverse of unquotedValue: a;b"c is written as "a;b""c". Outer blanks force quotes because
// reading would trim them.
QString quotedValue(const QString& v) {
    const bool plain = !v.contains(u';') && v.trimmed() == v && !v.startsWith(u'"') && !v.startsWith(u'\'');
    return plain ? v : u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QList<std::pair<QString, QString>> connectionStringItems(const QString& cs) {
    QList<std::pair<QString, QString>> items;
    for (const QString& part : connectionStringParts(cs)) {
        // Only the first "=" separates, so PWD=a=b keeps a=b as its value.
        const int eq = part.indexOf(u'=');
        if (eq < 0) continue;  // an item without "=" says nothing
        const QString key = part.left(eq).trimmed();
        if (!key.isEmpty()) items.append({key, unquotedValue(part.mid(eq + 1))});
    }
    return items;
}

// When a key or its synonym is repeated, the last one wins. Unknown keys are ignored.
ServerLogin parseServerString(const QString& cs) {
    ServerLogin login;
    QString source;
    for (const auto& [key, value] : connectionStringItems(cs)) {
        if (keyIs(key, {"Data Source", "Server", "Address", "Addr", "Network Address"})) source = value;
        else if (keyIs(key, {"Initial Catalog", "Database"})) login.database = value;
        else if (keyIs(key, {"User ID", "UID", "User"})) login.user = value;
        else if (keyIs(key, {"Password", "PWD"})) login.password = value;
        else if (keyIs(key, {"Connect Timeout", "Connection Timeout", "Timeout"})) {
            bool ok = false;
            const int t = value.toInt(&ok);
            // Zero, a negative number or text that is no number leaves the earlier timeout
            // standing.
            if (ok && t > 0) login.loginTimeout = t;
        } else if ((keyIs(key, {"Integrated Security"}) || keyIs(key, {"Trusted_Connection"})) && isTrue(value)) {
            refuse(QStringLiteral("Вход в SQL Server с учетной записью Windows (Integrated Security) на этой "
                                  "рабочей станции невозможен: укажите в строке подключения имя пользователя "
                                  "(User ID) и пароль SQL Server."));
        }
    }
    source = source.trimmed();
    if (source.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) source = source.mid(4).trimmed();
    // The port is cut off before the instance because it comes last: tcp:srv\SQL1,1433 gives port
    // 1433, instance SQL1 and host srv. In the other order the instance would be "SQL1,1433".
    if (const int comma = source.indexOf(u','); comma >= 0) {
        bool ok = false;
        login.port = source.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || login.port < 1 || login.port > 65535)
            refuse(QStringLiteral("Недопустимый порт сервера в строке подключения: %1").arg(source.mid(comma + 1)));
        source = source.left(comma).trimmed();
    }
    if (const int slash = source.indexOf(u'\\'); slash >= 0) {
        login.instance = source.mid(slash + 1).trimmed();
        source = source.left(slash).trimmed();
    }
    // Tested after the cuts, so ",1433" with no host is refused too.
    if (source.isEmpty()) refuse(QStringLiteral("В строке подключения не указан сервер (Data Source)."));
    login.host = source;
    return login;
}

QString maskPasswordItems(const QString& text) {
    // Most texts (every journal field) name no password: no regular expression for them.
    if (!text.contains(QStringLiteral("pwd"), Qt::CaseInsensitive) &&
        !text.contains(QStringLiteral("password"), Qt::CaseInsensitive))
        return text;
    // A key that holds the word Password, or is Pwd; its value as the
    // connection-string syntax reads it: quoted ("" or '' inside doubled),
    // braced (}} inside doubled), else up to the next ";" or line end. An
    // unclosed quote or brace hides the rest of the text.
    static const QRegularExpression re(
        QStringLiteral("(\\b\\w*password[\\w ]{0,30}?\\s*+=\\s*+|\\bpwd\\s*+=\\s*+)"
                       "(?:\"(?:[^\"]|\"\")*+\"?|'(?:[^']|'')*+'?|\\{(?:[^}]|\\}\\})*+\\}?|[^;\\r\\n]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The first group puts the key back as written, and the stars replace the value with its
    // quotes: PWD="a;b";UID=x becomes PWD=***;UID=x.
    QString t = text;
    return t.replace(re, QStringLiteral("\\1***"));
}

// Also hides the password where it stands without a key, as in a driver's message. This search is
// case-sensitive.
QString maskPassword(const QString& text, const QString& password) {
    QString t = maskPasswordItems(text);
    // An empty password would match at every position.
    if (password.isEmpty()) return t;
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const bool wordStart = word(password.front()), wordEnd = word(password.back());
    for (qsizetype at = t.indexOf(password); at >= 0; at = t.indexOf(password, at)) {
        const qsizetype end = at + password.size();
        // A side is checked only if the password has a word character there: "cat" stays visible
        // inside "category", while "cat!" is hidden even in "cat!x".
        const bool whole = !(wordStart && at > 0 && word(t[at - 1])) && !(wordEnd && end < t.size() && word(t[end]));
        if (!whole) {
            ++at;
            continue;
        }
        t.replace(at, password.size(), QStringLiteral("***"));
        // Steps past the stars, so a password such as "*" is not found in them again without end.
        at += 3;
    }
    return t;
}

// Only the closing brace is doubled, since it alone ends a braced value: a}b becomes {a}}b}.
QString odbcValue(const QString& v) {
    const bool plain = !v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && !v.contains(u'=') &&
                       v.trimmed() == v;
    if (plain) return v;
    return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
}

QString freeTdsConnectionString(const ServerLogin& l) {
    QStringList items{QStringLiteral("Driver={FreeTDS}")};
    items << QStringLiteral("Server=") + odbcValue(l.instance.isEmpty() ? l.host : l.host + u'\\' + l.instance);
    if (l.port > 0) items << QStringLiteral("Port=%1").arg(l.port);
    if (!l.database.isEmpty()) items << QStringLiteral("Database=") + odbcValue(l.database);
    // User and password are written even when empty; parseServerString does not require them.
    items << QStringLiteral("UID=") + odbcValue(l.user) << QStringLiteral("PWD=") + odbcValue(l.password);
    items << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    // The connection's own default: a commit or a rollback has no statement
    // to carry a timeout, and would wait for ever.
    if (l.queryTimeout > 0) items << QStringLiteral("Timeout=%1").arg(l.queryTimeout);
    return items.join(u';');
}

}  // namespace platform::db
