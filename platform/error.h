#pragma once
// One error type for the whole program: a number and a description, as the
// error reports print them ("(" + number + ") " + description).
#include <QString>
#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    Error(long number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    long number() const { return number_; }
    const QString& description() const { return description_; }

private:
    long number_;
    QString description_;
};

// Error numbers the program's callers see; the provider's numbers are kept
// because callers (the reconnect loop) decide on them.
namespace errnum {
constexpr long E_FAIL = static_cast<long>(static_cast<int>(0x80004005u));            // provider: unspecified / lost
constexpr long DB_E_ERRORSINCOMMAND = static_cast<long>(static_cast<int>(0x80040E14u)); // bad statement
constexpr long DB_E_NOTABLE = static_cast<long>(static_cast<int>(0x80040E37u));      // no such table
constexpr long DB_E_INTEGRITY = static_cast<long>(static_cast<int>(0x80040E2Fu));    // constraint
constexpr long BOF_OR_EOF = 3021;      // no current record
constexpr long OBJECT_CLOSED = 3704;   // operation not allowed on a closed object
constexpr long ITEM_NOT_FOUND = 3265;  // no such field
constexpr long ARGUMENT_WRONG = 3001;  // arguments of the wrong type or out of range
constexpr long PROVIDER_NOT_FOUND = 3706;
constexpr long OVERFLOW = 6;
constexpr long TYPE_MISMATCH = 13;
constexpr long FILE_NOT_FOUND = 53;
constexpr long PATH_NOT_FOUND = 76;
constexpr long PERMISSION_DENIED = 70;
constexpr long FILE_ALREADY_EXISTS = 58;
constexpr long DEVICE_IO = 57;
constexpr long DISK_FULL = 61;
constexpr long DB_E_DAMAGED = 3049;  // the file is no database or is damaged
constexpr long DB_E_LOCKED = 3218;   // another process holds the file
}  // namespace errnum

// The errors several places raise, each from one place.
// A number too large for the whole type it must fit.
inline Error overflowError() { return Error(errnum::OVERFLOW, QStringLiteral("Переполнение")); }
// A field, control or section asked for by a name or index that is not there.
inline Error itemNotFound(const QString& what) {
    return Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(what));
}
// An operation that needs the object closed (open: true) or open (open: false).
inline Error notAllowedWhile(bool open) {
    return Error(errnum::OBJECT_CLOSED, open ? QStringLiteral("Операция не допускается, если объект открыт.")
                                            : QStringLiteral("Операция не допускается, если объект закрыт."));
}

}  // namespace platform
