#pragma once
// The back office's users: the password check, the questions the windows ask
// about a user, and who holds this workstation's cash desks. Everything here
// only reads.
#include <QString>
#include <cstdint>

namespace core {

// The user's number when name (any letter case) and password match, else 0.
// The first user in name order with that name alone decides.
int GetUserNumberFromLogPwd(const QString& login, const QString& password);
// The older stored form: every Windows-1251 byte b replaced by 256 - b.
QString OldHash(const QString& text);
// MD5 of the Windows-1251 bytes as lower-case hexadecimal; empty on failure.
QString MD5Hash(const QString& text);

// All six rights at the point, and shipping below zero stock.
bool GetUserRightOnPoint(int userNumber, int pointNumber);
// Access to the cash totals (cash desks, cash in and out, X and Z reports).
bool GetAllowKassa(int userNumber);
// 1 administrator, 2 other user, 0 no such user or a failure.
std::uint8_t GetUserStatus(int userNumber);
short UsersCount();
// The user holding the workstation's cash desks; 0 when they are free.
int GetCurrentCashier();

// The served trading points must be listed and known to the back office, and
// the user must hold the rights at each of them (unless the back office has a
// single user). Refusals are shown here; some offer the settings.
bool CheckUserRights(int userNumber);

// The four required rights, one numbered line each, as the refusal and the
// login window's help list them.
QString RequiredRightsLines();

}  // namespace core
