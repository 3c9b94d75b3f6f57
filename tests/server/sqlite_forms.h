#pragma once
// The server tests' guard: what a statement sent to a server holds of
// SQLite's own forms, and what the running test sent of them.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

// SQLite's own forms in a statement (texts in quotes aside), or empty.
inline QString sqliteForm(const QString& sql) {
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression forms(
        QStringLiteral("\\blimit\\b|\\browid\\b|\\bifnull\\s*\\(|\\bpragma\\b|\\|\\||\\bbegin\\s+immediate\\b|"
                       "\\bcollate\\b|\\bunocase\\b|\\b(?:datetime|date|time|julianday|strftime)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return forms.match(QString(sql).remove(literal)).captured(0);
}

// What the guard found during the running test.
inline QStringList& sqliteForms() {
    static QStringList found;
    return found;
}

// Notes a statement that holds one of them.
inline void guardStatement(const QString& sql) {
    if (const QString form = sqliteForm(sql); !form.isEmpty()) sqliteForms() << form + " in: " + sql;
}

// A test's check that it sent none of them.
inline void expectNoSqliteForms() {
    EXPECT_TRUE(sqliteForms().isEmpty()) << "SQLite's own forms sent to the server:\n"
                                         << sqliteForms().join(u'\n').toStdString();
}

}  // namespace testsupport
