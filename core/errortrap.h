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
