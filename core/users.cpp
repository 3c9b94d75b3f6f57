#include "core/users.h"

#include "core/errortrap.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/opensettings.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/text/textfile.h"
#include "platform/ui/dialogs.h"

#include <QCryptographicHash>

namespace core {

using platform::Error;
namespace ui = platform::ui;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool passwordMatches(const QString& stored, const QString& password) {
    if (stored.left(4).compare(QLatin1String("ver2"), Qt::CaseInsensitive) == 0) {
        const QString digest = MD5Hash(password);
        // Hexadecimal text: either letter case is the same digest.
        return !digest.isEmpty() && stored.mid(4).compare(digest, Qt::CaseInsensitive) == 0;
    }
    // Exactly: the older form maps different passwords to texts that differ
    // only in letter case ("Q" and "A" give "Ї" and "ї").
    return stored == OldHash(password);
}

// Yes on a question of the rights test opens the settings.
void offerSettings(const QString& text) {
    if (ui::msgBox(text + kCrLf + kCrLf + QStringLiteral("Перейти к настройкам сейчас?"), ui::Buttons::YesNo,
                   ui::Icon::Critical, QStringLiteral("Доступ к торговым точкам")) == ui::Answer::Yes)
        OpenSettings();
}

QString quoted(const QString& s) { return u'"' + s + u'"'; }

}  // namespace

int GetUserNumberFromLogPwd(const QString& login, const QString& password) {
    return Trap(CorePlace("GetUserNumberFromLogPwd"), 0, [&] {
        Recordset rs = OpenForward(QStringLiteral("SELECT [user].user_number, [user].user_name, [user].user_passwd "
                                                  "FROM [user] ORDER BY [user].user_name"),
                                   MainConnection());
        // A back office without the table or a column fails in its own words.
        ThrowFailedRead(rs);
        for (; !rs.eof(); rs.moveNext()) {
            if (NullToDefault(rs.value("user_name"), QString()).toString().compare(login, Qt::CaseInsensitive) != 0)
                continue;
            // The first row with the name decides; a namesake further on is never tried.
            if (!passwordMatches(NullToDefault(rs.value("user_passwd"), QString()).toString(), password)) return 0;
            return rs.value("user_number").toInt();
        }
        return 0;
    });
}

QString OldHash(const QString& text) {
    return Trap(CorePlace("OldHash"), QString(), [&] {
        QByteArray bytes = platform::text::encode1251(text);
        for (char& c : bytes) {
            const int b = static_cast<unsigned char>(c);
            if (b == 0) throw Error(5, QStringLiteral("Недопустимый вызов процедуры или аргумент"));
            c = static_cast<char>(256 - b);
        }
        return platform::text::decode1251(bytes);
    });
}

QString MD5Hash(const QString& text) {
    return Trap(CorePlace("MD5Hash"), QString(), [&] {
        return QString::fromLatin1(
            QCryptographicHash::hash(platform::text::encode1251(text), QCryptographicHash::Md5).toHex());
    });
}

bool GetUserRightOnPoint(int userNumber, int pointNumber) {
    return Trap(CorePlace("GetUserRightOnPoint"), false, [&] {
        Recordset rs = OpenForward(
            QStringLiteral("SELECT user_rights.user_number, user_rights.point_number "
                           "FROM [user] INNER JOIN user_rights ON [user].user_number = user_rights.user_number "
                           "WHERE user_rights.user_number = ? AND user_rights.point_number = ? "
                           "AND user_rights.[00edit] <> 0 AND user_rights.[00approve] <> 0 "
                           "AND user_rights.[07edit] <> 0 AND user_rights.[07approve] <> 0 "
                           "AND user_rights.[04edit] <> 0 AND user_rights.[04approve] <> 0 "
                           "AND [user].negative_rests <> 0"),
            MainConnection(), {userNumber, pointNumber});
        ThrowFailedRead(rs);
        return !rs.eof();
    });
}

bool GetAllowKassa(int userNumber) {
    return Trap(CorePlace("GetAllowKassa"), false, [&] {
        Recordset rs = OpenForward(QStringLiteral("SELECT cash_report_access FROM [user] WHERE user_number = ?"),
                                   MainConnection(), {userNumber});
        ThrowFailedRead(rs);
        if (rs.eof()) return false;
        return NullToDefault(rs.value("cash_report_access"), false).toBool();
    });
}

std::uint8_t GetUserStatus(int userNumber) {
    return Trap(CorePlace("GetUserStatus"), std::uint8_t{0}, [&] {
        Recordset rs = OpenForward(QStringLiteral("SELECT admin FROM [user] WHERE user_number = ?"), MainConnection(),
                                   {userNumber});
        ThrowFailedRead(rs);
        if (rs.eof()) return std::uint8_t{0};
        return NullToDefault(rs.value("admin"), false).toBool() ? std::uint8_t{1} : std::uint8_t{2};
    });
}

short UsersCount() {
    return Trap(CorePlace("UsersCount"), short{0}, [&] {
        Recordset rs =
            OpenForward(QStringLiteral("SELECT COUNT(user_number) AS UsersCount FROM [user]"), MainConnection());
        ThrowFailedRead(rs);
        const qlonglong n = NullToDefault(rs.value("UsersCount"), 0).toLongLong();
        if (n > 32767) throw platform::overflowError();
        return static_cast<short>(n);
    });
}

int GetCurrentCashier() {
    return Trap(CorePlace("GetCurrentCashier"), 0, [&] {
        Recordset rs = OpenForward(QStringLiteral("SELECT cashier FROM point_access"), LocalConnection());
        ThrowFailedRead(rs);
        for (; !rs.eof(); rs.moveNext()) {
            const int cashier = NullToDefault(rs.value("cashier"), 0).toInt();
            if (cashier != 0) return cashier;
        }
        return 0;
    });
}

QString RequiredRightsLines() {
    return QStringLiteral("1. Редактирование и утверждение расходной накладной.\r\n"
                          "2. Редактирование и утверждение приходного кассового ордера.\r\n"
                          "3. Переоценка товара.\r\n"
                          "4. Отгрузка товара \"в минус\".");
}

bool CheckUserRights(int userNumber) {
    return Trap(QStringLiteral("Form1: CheckUserRights"), false, [&] {
        Recordset points = OpenStatic(QStringLiteral("SELECT * FROM point_access"), LocalConnection());
        if (points.eof()) {
            offerSettings(QStringLiteral("Нет ни одной торговой точки. Пожалуйста, укажите доступные торговые "
                                         "точки в настройках приложения."));
            return false;
        }
        for (; !points.eof(); points.moveNext()) {
            const int point = points.value("point_number").toInt();
            if (GetNameOfPoint(point).isEmpty()) {
                offerSettings(QStringLiteral("Торговая точка с номером %1 отсутствует в текущей базе данных. "
                                             "Пожалуйста, удалите эту точку в настройках приложения.")
                                  .arg(point));
                return false;
            }
        }
        // With a single user the back office keeps no rights worth testing.
        if (UsersCount() == 1) return true;
        for (points.moveFirst(); !points.eof(); points.moveNext()) {
            const int point = points.value("point_number").toInt();
            if (GetUserRightOnPoint(userNumber, point)) continue;
            ui::msgBox(QStringLiteral("У пользователя ") + quoted(GetUserName(userNumber)) +
                           QStringLiteral(" отсутствуют необходимые права доступа к торговой точке ") +
                           quoted(GetNameOfPoint(point)) + QStringLiteral(".") + kCrLf + kCrLf +
                           QStringLiteral("Пользователю должны быть доступны: ") + kCrLf + RequiredRightsLines() +
                           kCrLf + kCrLf +
                           QStringLiteral("Эти и другие права доступа пользователю (кассиру) устанавливает "
                                          "администратор в основной учетной системе. Продолжение работы возможно "
                                          "только после получения вышеуказанных прав."),
                       ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Права на операции"));
            return false;
        }
        return true;
    });
}

}  // namespace core
