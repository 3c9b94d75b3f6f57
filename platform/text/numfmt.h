#pragma once
// Numbers, dates and times as the program shows them and writes them to files.
// The decimal, thousands and date separators are the system's regional ones,
// held here so that tests can switch them.
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform::text {

QChar decimalSeparator();
QChar groupSeparator();  // a null QChar: no thousands separator
QChar dateSeparator();
void setDecimalSeparator(QChar c);
void setGroupSeparator(QChar c);
void setDateSeparator(QChar c);
// Back to the system's regional settings.
void resetSeparators();

// A number pattern of "0", "#", ",", "." and "%": "0.00", "###0.00",
// "#,##0.00", "#0.00%" (the value times 100), "0". A "0" is a digit always
// shown, "#" one shown when needed, a "," in the whole part groups thousands.
// Other characters are copied. The value is rounded from its first 15
// significant digits, ties away from zero (71.345 gives "71.35" though its
// binary value lies below); a value that rounds to zero has no "-".
QString format(double value, const QString& pattern);
// The grids' named formats "Fixed" (two decimals) and "Standard" (thousands
// separator, two decimals).
QString gridFixed(double value);
QString gridStandard(double value);
// The general form: up to 15 significant digits, no trailing zeros, the
// regional decimal separator; an exponent ("1E+15", "1E-05") only for very
// large or very small magnitudes.
QString general(double value);
// An amount in the general form, rounded to cents as the patterns round it:
// 0.0100000000000016 gives "0.01", 100 gives "100".
QString generalCents(double amount);
// The form of the exchange files: up to 15 significant digits, "." as the
// point, no zero before it, never an exponent: 3, 1.5, .75, -.5.
QString plain(double value);

// The number a text begins with: a sign, leading digits, at most one "." and
// the digits after it; reading stops at any other character, and a text that
// begins with no number gives 0. So with "," as the regional separator only
// the whole part of "12,5" counts.
double leadingNumber(const QString& text);
// A text read in the regional number form: the decimal separator and, in the
// whole part, the thousands separator ("1,234.50"); blanks at both ends are
// dropped. Throws platform::Error (13, type mismatch) for a text that is no number.
double systemNumber(const QString& text);

// Date patterns: d dd m mm yy yyyy ("yyyy-mm-dd", "ddmmyy"); time patterns:
// h hh m mm (minutes) n nn s ss ("hh-mm-ss"). In a date-time pattern an "m"
// after an hour or before seconds means minutes ("dd/mm/yyyy h:mm").
// "/" is the regional date separator; any other character is copied.
QString formatDate(const QDate& date, const QString& pattern);
QString formatTime(const QTime& time, const QString& pattern);
QString formatDateTime(const QDateTime& dateTime, const QString& pattern);

}  // namespace platform::text
