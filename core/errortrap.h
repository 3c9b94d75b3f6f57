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

template <class R, class F>
R Trap(const QString& place, R startValue, F&& body) {
    try {
        return body();
    } catch (const platform::Error& e) {
        ReportError(place, e);
    } catch (const std::exception& e) {
        ReportError(place, asError(e));
    }
    return startValue;
}

// The routines that write no report: the description in a plain box only.
template <class F>
void TrapShowOnly(F&& body) {
    try {
        body();
    } catch (const platform::Error& e) {
        ShowError(e);
    } catch (const std::exception& e) {
        ShowError(asError(e));
    }
}

template <class F>
void TrapVoid(const QString& place, F&& body) {
    try {
        body();
    } catch (const platform::Error& e) {
        ReportError(place, e);
    } catch (const std::exception& e) {
        ReportError(place, asError(e));
    }
}

}  // namespace core
