#include "core/openrecordset.h"

#include "core/errortrap.h"
#include "core/context.h"
#include "core/journal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <optional>

namespace core {

using platform::Error;
namespace ui = platform::ui;

namespace {
const QString kLostTitle = QStringLiteral("Соединение прервано");

// The failure of the last read that OpenRecordset left to its caller.
std::optional<Error>& silentFailure() {
    static std::optional<Error> failure;
    return failure;
}

std::optional<Error> takeSilentFailure(const Recordset& rs) {
    std::optional<Error> failure;
    if (!rs.isOpen()) failure.swap(silentFailure());
    return failure;
}
}  // namespace

void ReportFailedRead(const QString& place, const Recordset& rs) {
    if (std::optional<Error> e = takeSilentFailure(rs)) ReportError(place, *e);
}

void ThrowFailedRead(const Recordset& rs) {
    if (std::optional<Error> e = takeSilentFailure(rs)) throw *e;
}

Recordset OpenRecordset(const QString& query, Connection& connection, int cursorType, int cursorLocation,
                        int lockType, const QVariantList& params) {
    Recordset rs;
    silentFailure().reset();
    try {
        rs.setCursorType(cursorType);
        rs.setCursorLocation(cursorLocation);
        if (rs.cursorLocation() == platform::db::Cursor::ServerSide)
            rs.setCursorLocation(platform::db::Cursor::ClientSide);
        rs.setLockType(lockType);
    } catch (const Error& e) {
        ShowError(e);
        WriteErrorReport(QStringLiteral("BrovenalFunctions: OpenRecordset"),
                         errorText(e) + QStringLiteral(". SqlStr=") + query);
        return rs;
    }

    for (;;) {
        try {
            rs.open(query, connection, params);
            return rs;
        } catch (const Error& e) {
            std::optional<long> first = connection.firstErrorNumber();
            if (first && *first != platform::errnum::E_FAIL) {
                silentFailure() = e;  // the caller reports it
                return rs;
            }
        }

        try {
            connection.close();
        } catch (const Error& e) {
            ui::msgBox(QStringLiteral("Не удается восстановить соединение. Рекомендуется завершить работу приложения "
                                      "и открыть его повторно.\r\nОписание ошибки: ") +
                           e.description(),
                       ui::Buttons::OK, ui::Icon::Critical, kLostTitle);
            WriteErrorReport(QStringLiteral("BrovenalFunctions: OpenRecordset. Trying to close the connection "),
                             errorText(e) + QStringLiteral(". SqlStr=") + query);
            return rs;
        }
        for (;;) {
            if (ui::msgBox(QStringLiteral("Соединение с базой данных утеряно. Попытаться восстановить соединение?"),
                           ui::Buttons::YesNo, ui::Icon::Question, kLostTitle) != ui::Answer::Yes)
                ui::End(0);
            try {
                connection.open();
                break;
            } catch (const Error&) {
            }
        }
        if (workstation().reconnectedNotice) workstation().reconnectedNotice();
    }
}

}  // namespace core
