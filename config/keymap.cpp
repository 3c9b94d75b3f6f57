/*
 * Holds the product bound to each key and moves the bindings between memory and the keyboard
 * table. Memory is addressed by key index and the table by key code, so each crossing goes through
 * IndexToKeycode() or KeycodeToIndex(). Bind() changes memory only and needs a later SaveData() to
 * last, whereas Remove() also clears a stored row at once. Both, like SaveData(), run in a trap
 * with false as the fallback result.
 */
#include "config/keymap.h"

#include "core/errortrap.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/keys/virtualkeys.h"
#include "platform/text/textfile.h"
#include "platform/ui/dialogs.h"

namespace config {

using platform::Error;
using platform::db::Recordset;
using platform::keys::IndexToKeycode;
using platform::keys::KeyCaption;
using platform::keys::KeycodeToIndex;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

QString place(const char* routine) { return QStringLiteral("frmKeyboard: ") + QLatin1String(routine); }

// Gives an empty recordset for a key that was not saved before, so callers test eof() before
// touching the row.
Recordset keyRow(int code) {
    return core::OpenStatic(QStringLiteral("select * from keyboard where keycode = %1").arg(code),
                            core::LocalConnection());
}

// A barcode that no longer leads to a product gives an empty binding. Such a key loads as unbound,
// and the next SaveData() stores it that way.
KeyBinding bindingOf(const QString& barcode) {
    const QString name = core::GetTovarNameByBarcode(barcode).trimmed();
    if (name.isEmpty()) return {};
    return {barcode, name};
}

}  // namespace

void KeyMap::Load() {
    core::TrapVoid(place("Form_Load"), [&] {
        Recordset rs = core::OpenStatic(QStringLiteral("select * from keyboard"), core::LocalConnection());
        for (; !rs.eof(); rs.moveNext()) {
            const int index = KeycodeToIndex(core::NullToDefault(rs.value(QStringLiteral("Keycode")), 0).toInt());
            // Keeps keys[index] within its bounds. The throw ends the whole load at the first bad
            // row; bindings read before it stay in place.
            if (index < 0 || index >= platform::keys::KeyMapSize)
                throw Error(9, QStringLiteral("Индекс выходит за пределы допустимого диапазона"));
            const QString barcode = core::NullToDefault(rs.value(QStringLiteral("Barcode")), QString()).toString();
            keys[index] = bindingOf(barcode.trimmed());
        }
    });
}

// With no product found for the tag, the first part is left out and only the request for a new
// barcode remains.
QString KeyMap::BindingPrompt(int index, const QString& tag) {
    const QChar q = u'"';
    QString prompt;
    const QString name = core::GetTovarNameByBarcode(tag);
    if (!name.isEmpty())
        prompt = QStringLiteral("В настоящее время за данной кнопкой закреплен товар ") + q + name + q +
                 QStringLiteral(" со штрих-кодом ") + tag + u'\r' + u'\r';
    return prompt + QStringLiteral("Введите новый штрих-код с помощью сканера.") + u'\r' +
           QStringLiteral("Этот штрих-код будет закреплен за клавишей ") + q + KeyCaption(index) + q;
}

bool KeyMap::Bind(int index) {
    return core::Trap(place("Command1_Click"), false, [&] {
        // A key code of 0 marks an index that belongs to no key; this is checked before the index
        // is used on keys.
        if (IndexToKeycode(index) == 0) {
            platform::ui::msgBox(QStringLiteral("Неизвестная ошибка при определении кода кнопки"));
            return false;
        }
        const auto answer = platform::ui::dialogs().input(BindingPrompt(index, keys[index].tag), {}, {});
        // A cancelled prompt counts as a blank answer: no message, and the old binding stays.
        const QString code = answer ? platform::text::trimBlanks(*answer) : QString();
        if (code.isEmpty()) return false;
        // Codes are refused by prefix before any lookup, so one starting with 25 or 28 cannot be
        // bound even if a product carries it.
        if (code.startsWith(QStringLiteral("25"))) {
            platform::ui::msgBox(QStringLiteral("Весовой товар за кнопками не закрепляется."));
            return false;
        }
        if (code.startsWith(QStringLiteral("28"))) {
            platform::ui::msgBox(QStringLiteral("Это дисконтная карта, а не товар. За кнопками не закрепляется."));
            return false;
        }
        // The map's column holds no more; a longer code would fail the save.
        if (code.size() > kBarcodeLength) {
            platform::ui::msgBox(
                QStringLiteral("Штрих-код длиннее %1 символов за кнопками не закрепляется.").arg(kBarcodeLength));
            return false;
        }
        const QString name = core::GetTovarNameByBarcode(code).trimmed();
        if (name.isEmpty()) {
            platform::ui::msgBox(QStringLiteral("Не найдено соответствий какого-либо товара данному штрих-коду.") +
                                 u'\r' +
                                 QStringLiteral("Пожалуйста, убедитесь в том, что в справочнике товаров ЖЕВ "
                                                "существует данный штрих-код."));
            return false;
        }
        platform::ui::msgBox(QStringLiteral("Штрих-код ") + code + QStringLiteral(" соответствует товару ") + u'"' +
                             name + u'"');
        // Reached only after every check has passed, so a refused code leaves the previous binding
        // untouched. The name is stored trimmed, as bindingOf() does on loading.
        keys[index] = {code, name};
        return true;
    });
}

bool KeyMap::Remove(int index) {
    return core::Trap(place("Command1_MouseUp"), false, [&] {
        const QString name = core::GetTovarNameByBarcode(keys[index].tag);
        // A key without a binding, or whose barcode finds no product, ends here without a
        // question.
        if (name.isEmpty()) return false;
        const QChar q = u'"';
        const auto answer = platform::ui::msgBox(
            QStringLiteral("В настоящее время за кнопкой ") + q + KeyCaption(index) + q +
                QStringLiteral(" закреплен товар ") + q + name + q + QStringLiteral(" со штрих-кодом ") +
                keys[index].tag + u'\r' + u'\r' +
                QStringLiteral("Вы действительно хотите удалить привязку штрихкода к этой кнопке?"),
            Buttons::YesNo, Icon::Question, QStringLiteral("Удаление привязки штрихкода к кнопке"));
        if (answer != platform::ui::Answer::Yes) return false;
        Recordset rs = keyRow(IndexToKeycode(index));
        // A key never saved has no row: its binding lives only here.
        if (!rs.eof()) {
            // The row is emptied, not deleted, so its key code and caption remain. The table comes
            // before memory: if the update throws, the binding in keys is still there.
            rs.setValue(QStringLiteral("Barcode"), QString());
            rs.update();
        }
        keys[index] = {};
        return true;
    });
}

// Writes all keys in one transaction; an error on any of them leaves before the commit. Unbound
// keys get a row too, with an empty barcode, which is why one printout filters such rows out.
bool KeyMap::SaveData() {
    return core::Trap(place("SaveData"), false, [&] {
        platform::db::Transaction tx(core::LocalConnection());
        for (int i = 0; i < platform::keys::KeyMapSize; ++i) {
            const int code = IndexToKeycode(i);
            Recordset rs = keyRow(code);
            // Key code and caption are written only when the row is created; later saves change
            // just the barcode.
            if (rs.eof()) {
                rs.addNew();
                rs.setValue(QStringLiteral("Keycode"), code);
                rs.setValue(QStringLiteral("KeyDescribe"), KeyCaption(i));
            }
            rs.setValue(QStringLiteral("Barcode"), keys[i].tag);
            rs.update();
            rs.close();
        }
        tx.commit();
        return true;
    });
}

}  // namespace config
