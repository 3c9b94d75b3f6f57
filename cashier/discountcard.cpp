/*
 * Turns a typed card code into the open check's buyer by writing the header's point2_number. "0"
 * sets the number from GetPoint2Number; another code must pass CheckEAN, belong to a client, pass
 * CardStatus and lead to a named client before the buyer changes.
 */
#include "cashier/discountcard.h"

#include "core/context.h"
#include "core/errortrap.h"
#include "core/lookups.h"
#include "core/settings.h"
#include "platform/ui/dialogs.h"

namespace cashier {

namespace {
void setBuyer(int buyer) { core::form1State().Form1Data.setValue(QStringLiteral("point2_number"), buyer); }
}  // namespace

CardWindow EnterDiscountCard(const QString& code) {
    return core::Trap(QStringLiteral("Form3: Command1_Click"), CardWindow::StaysOpen, [&] {
        using platform::ui::msgBox;
        if (code == QStringLiteral("0")) {
            msgBox(QStringLiteral("Скидка удалена!"));
            setBuyer(core::GetPoint2Number());
            return CardWindow::Closes;
        }
        // A code that fails the check keeps the window open for another try, while the refusals
        // below close it with the buyer unchanged.
        if (!core::CheckEAN(code)) return CardWindow::StaysOpen;
        const int client = core::GetClientNumberByCard(code);
        if (client <= 0)
            msgBox(QStringLiteral("Данная карта отстутствует в справочнике. Обратитесь к администратору."));
        else if (!core::CardStatus(code))
            msgBox(QStringLiteral("Данная карта заблокирована. Обратитесь к администратору."));
        else if (core::GetNameOfPoint(client).isEmpty())
            msgBox(QStringLiteral("Неизвестная ошибка. Не могу найти клиента с номером ") + QString::number(client) +
                   QStringLiteral(" в справочнике клиентов."));
        else
            setBuyer(client);
        return CardWindow::Closes;
    });
}

}  // namespace cashier
