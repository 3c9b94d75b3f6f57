#include "core/lookups.h"

#include "core/context.h"
#include "core/errortrap.h"
#include "core/likeprefix.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/statements.h"
#include "core/values.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <cmath>

namespace core {

using platform::Error;
namespace Cursor = platform::db::Cursor;
using platform::db::Connection;

namespace {

constexpr long kInvalidUseOfNull = 94;
constexpr int kCardLength = 13;

// The column of the first row of a back-office look-up; no row gives an empty text.
QString firstText(const char* routine, const QString& sql, const QVariantList& params, const QString& column) {
    return Trap(CorePlace(routine), QString(), [&] {
        Recordset rs = OpenForward(sql, MainConnection(), params);
        QString name;
        if (!rs.eof()) name = NullToDefault(rs.value(column), QString()).toString();
        rs.close();
        return name;
    });
}

// The clients whose card matches the code less its check digit, then `wildcard`;
// `column` the one read (the card's index covers the client's number alone).
// The typed characters match only themselves, so a "%" in a code picks up no one.
Recordset cardRows(const QString& cardCode, QChar wildcard, const QString& column) {
    QString stem = platform::text::trimBlanks(cardCode);
    stem.chop(1);
    Connection& c = MainConnection();
    QVariantList params;
    const QString ranges = RangeCondition(c, QStringLiteral("card_number"), stem, params);
    params << LikeLiteral(stem) + wildcard;
    return OpenForward(QStringLiteral("select ") + column + QStringLiteral(" from point where ") + ranges +
                           QStringLiteral("card_number like ? escape '\\'"),
                       c, params);
}

}  // namespace

QString GetNameOfPoint(int pointNumber) {
    return firstText("GetNameOfPoint", QStringLiteral("select name_point from point where point_number=?"),
                     {pointNumber}, QStringLiteral("name_point"));
}

QString GetArticlName(int articlNumber) {
    return firstText("GetArticlName", QStringLiteral("select articl_name from articl where articl_number=?"),
                     {articlNumber}, QStringLiteral("articl_name"));
}

QString GetUserName(int userNumber) {
    return firstText("GetUserName", QStringLiteral("select user_name from [user] where user_number=?"), {userNumber},
                     QStringLiteral("user_name"));
}

QString GetTovarName(int tovarNumber) {
    return firstText("GetTovarName", QStringLiteral("select tovar_name from tovar where tovar_number=?"),
                     {tovarNumber}, QStringLiteral("tovar_name"));
}

QString GetTovarNameByBarcode(const QString& barcode) {
    if (platform::text::trimBlanks(barcode).isEmpty()) return QString();
    const Connection& c = MainConnection();
    QVariantList params;
    const QString ranges = RangeCondition(c, QStringLiteral("tovar_code.tovar_bar_code"), barcode, params);
    params << barcode;
    return firstText("GetTovarNameByBarcode", Statement(c, statements::GoodsByBarcode).arg(ranges), params,
                     QStringLiteral("tovar_name"));
}

namespace {
QString listSumQuery(int pointNumber, QVariantList& params) {
    QString sql = QStringLiteral("select sum(kol*cena_rozn) as summa from list");
    if (pointNumber > 0) {
        sql += QStringLiteral(" where point_number=?");
        params << pointNumber;
    }
    return sql;
}
}  // namespace

double GetListSum(int pointNumber) {
    QVariantList params;
    const QString sql = listSumQuery(pointNumber, params);
    try {
        Recordset rs = OpenStatic(sql, LocalConnection(), params);
        if (!rs.eof()) return NullToDefault(rs.value(QStringLiteral("summa")), 0.0).toDouble();
    } catch (const std::exception&) {
    }
    return 0;
}

double ListSum(platform::db::Connection& connection, int pointNumber) {
    QVariantList params;
    const QString sql = listSumQuery(pointNumber, params);
    Recordset rs;
    rs.open(sql, connection, params);
    return rs.eof() ? 0.0 : NullToDefault(rs.value(QStringLiteral("summa")), 0.0).toDouble();
}

bool CheckEAN(const QString& code) {
    return Trap(CorePlace("CheckEAN"), false, [&] {
        if (code.size() == kCardLength && code.startsWith(QStringLiteral("28"))) return true;
        if (code.size() == kCardLength)
            platform::ui::msgBox(QStringLiteral("Штрих-код не дисконтной карты. Откорректируйте."));
        else
            platform::ui::msgBox(QStringLiteral("Неверный штрих-код. Откорректируйте."));
        return false;
    });
}

int GetClientNumberByCard(const QString& cardCode) {
    if (cardCode.size() != kCardLength) return 0;
    return Trap(CorePlace("GetClientNumberByCard"), 0, [&] {
        Recordset rs = cardRows(cardCode, u'_', QStringLiteral("point_number"));
        int client = rs.eof() ? 0 : NullToDefault(rs.value(QStringLiteral("point_number")), 0).toInt();
        rs.close();
        return client;
    });
}

bool CardStatus(const QString& cardCode) {
    if (cardCode.size() != kCardLength) return false;
    return Trap(CorePlace("CardStatus"), false, [&] {
        Recordset rs = cardRows(cardCode, u'%', QStringLiteral("card_activated"));
        bool active = !rs.eof() && NullToDefault(rs.value(QStringLiteral("card_activated")), 0).toDouble() != 0;
        rs.close();
        return active;
    });
}

double GetDiscountPercent(int pointNumber) {
    return Trap(CorePlace("GetDiscountPercent"), 0.0, [&] { return ReadDiscountPercent(pointNumber); });
}

double ReadDiscountPercent(int pointNumber) {
    Recordset rs = OpenForward(
        QStringLiteral("select card_activated, discount_card_percent from point where point_number=?"),
        MainConnection(), {pointNumber});
    double discount = 0;
    if (!rs.eof()) {
        // An activated flag may be stored as -1 or 1.
        double activated = NullToDefault(rs.value(QStringLiteral("card_activated")), 0).toDouble();
        double percent = NullToDefault(rs.value(QStringLiteral("discount_card_percent")), 0).toDouble();
        discount = std::abs(activated * percent);
    }
    rs.close();
    return discount;
}

QString ServerDateTimeQuery(const QString& connectionString) {
    const bool server = connectionString.startsWith(QStringLiteral("Provider=SQLOLEDB.1"), Qt::CaseInsensitive);
    return QString::fromUtf8(server ? statements::ServerNow.server : statements::ServerNow.file);
}

QDateTime ReadServerDateTime(const QString& query) {
    const QDateTime pc = platform::ui::clock().now();
    return Trap(CorePlace("GetServerDateTime"), pc, [&] {
        Recordset rs = OpenRecordset(query, MainConnection(), Cursor::Static, Cursor::ClientSide, Cursor::ReadOnly);
        QVariant v = rs.value(QStringLiteral("my_date"));
        rs.close();
        // Read as midnight, a Null would make the posting set the clock back to it.
        if (!v.isValid() || v.isNull())
            throw Error(kInvalidUseOfNull, QStringLiteral("Недопустимое использование Null"));
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        throw Error(platform::errnum::TYPE_MISMATCH, QStringLiteral("Несоответствие типа"));
    });
}

QDateTime GetServerDateTime() { return ReadServerDateTime(ServerDateTimeQuery(MainConnection().connectionString())); }

QString CorrectNumAndSeparator(QString& amount) {
    return Trap(CorePlace("CorrectNumAndSeparator"), QString(), [&] {
        if (!amount.contains(u',') && !amount.contains(u'.')) amount += QStringLiteral(".00");
        const QString t = platform::text::trimBlanks(QString(amount).replace(u',', u'.'));
        QString f = platform::text::format(platform::text::leadingNumber(t), QStringLiteral("###0.00"));
        f = platform::text::trimBlanks(f.replace(platform::text::decimalSeparator(), u'.').replace(u',', u'.'));
        return f.compare(t, Qt::CaseInsensitive) == 0 ? t : QString();
    });
}

QString BrowseForFolder(QWidget* owner, const QString& title) {
    Workstation& w = workstation();
    std::optional<QString> chosen = w.folderPicker ? w.folderPicker(owner, title) : std::nullopt;
    if (chosen) w.lastFolderChoice = *chosen;
    return w.lastFolderChoice;
}

}  // namespace core
