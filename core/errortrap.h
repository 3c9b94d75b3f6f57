#pragma once
// How a routine traps its errors: the description in a plain box, an error
// report with the routine's place, and the value the routine started with.
#include "platform/error.h"

#include <QString>
#include <exception>
#include <utility>

namespace core {

// "(" + number + ") " + description: the text of an error report record.
QString errorText(const platform::Error& e);
// Every value of a key holding the word Password (also "Database
// Password") or named PWD replaced by "***", quoted and braced values whole. The error report, the journal and the error boxes all pass their
// texts through it, so a connection string never shows its password.
QString MaskPasswords(const QString& text);
// The error-report place of a routine of the core module.
inline QString CorePlace(const char* routine) { return QStringLiteral("BrovenalFunctions: ") + QLatin1String(routine); }
// The description in a plain box and a record in the error report.
void ReportError(const QString& place, const platform::Error& e);
// The description in a plain box only (routines that write no report).
void ShowError(const platform::Error& e);
// Any exception as the program's error type.
platform::Error asError(const std::exception& e);

// What a trap does with an error: the description in a plain box and, when
// `place` is not empty, a record in the error report.
void HandleError(const QString& place, const std::exception& e);

// The one error trap: runs `body`; on an error, handles it as above and
// gives the value the routine started with.
template <class R, class F>
R Trap(const QString& place, R startValue, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        HandleError(place, e);
    }
    return startValue;
}

template <class F>
void TrapVoid(const QString& place, F&& body) {
    Trap(place, true, [&] {
        body();
        return true;
    });
}

// The routines that write no report: the description in a plain box only.
template <class F>
void TrapShowOnly(F&& body) {
    TrapVoid(QString(), std::forward<F>(body));
}

}  // namespace core
