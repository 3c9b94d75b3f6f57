/*
 * Turns released keys and touches into one text entry and tells the caller what to do next through
 * a KolAction. Both ways of input meet in addKey, where KeyToKolChar maps the key and KolAddChar
 * decides whether the entry takes it; Enter and the OK cells go to KolEnter instead. The summary
 * flag blocks typing between the first and second OK, and after close() further input is ignored.
 */
#include "restaurant/keypad.h"

#include "platform/text/numfmt.h"
#include "restaurant/colours.h"
#include "restaurant/keycodes.h"

namespace restaurant {

namespace text = platform::text;

namespace {

const QString Money = QStringLiteral("#,##0.00");
const QString Ok = QStringLiteral("OK");
const QString Clear = QStringLiteral("clr");
const QString CE = QStringLiteral("CE");

QString separator() { return QString(text::decimalSeparator()); }

}  // namespace

KolKeypad::KolKeypad(bool kolPersonsMode, const QString& totalText)
    : persons_(kolPersonsMode),
      totalText_(totalText),
      entry_(kolPersonsMode ? QStringLiteral("ВВОД КОЛИЧЕСТВА ПЕРСОН") : QStringLiteral("ВВЕДИТЕ ПОЛУЧЕННУЮ СУММУ")) {}

// dotState_ is 0 without a separator, 1 right after it, and 2 and 3 after the first and second
// decimal. It moves here, before KolAddChar has decided on the character.
QString KolKeypad::KeyToKolChar(int keyCode) {
    const bool digit = keyCode >= keycode::Digit0 && keyCode <= keycode::Digit0 + 9;
    const bool padDigit = keyCode >= keycode::Pad0 && keyCode <= keycode::Pad0 + 9;
    if (digit || padDigit) {
        if (dotState_ > 2) return {};  // no third decimal
        if (dotState_ > 0) ++dotState_;
        return QString::number(keyCode - (digit ? keycode::Digit0 : keycode::Pad0));
    }
    if (keyCode == keycode::PadDecimal) {
        if (dotState_ == 0) {
            dotState_ = 1;
            return separator();
        }
        // A second decimal key asks for clearing: KolAddChar empties the entry when it sees this
        // text.
        dotState_ = 0;
        return Clear;
    }
    return {};
}

KolAction KolKeypad::keyUp(int keyCode, bool autoRepeat) {
    if (closed_ || autoRepeat) return KolAction::None;
    if (keyCode == keycode::Enter) {
        // The prompt must go before KolEnter, which would otherwise try to convert its words to a
        // number and throw.
        dropPrompt();
        lastKey_.clear();
        summaryShown_ = false;
        return KolEnter();
    }
    // Persons are whole: the decimal key does nothing there.
    if (persons_ && keyCode == keycode::PadDecimal) return KolAction::None;
    return addKey(keyCode);
}

KolAction KolKeypad::touch(int row, int column) {
    if (closed_) return KolAction::None;
    const QString key = cellText(row, column);
    if (key.isEmpty()) return KolAction::None;
    if (key.compare(Ok, Qt::CaseInsensitive) == 0) {
        dropPrompt();
        lastKey_ = Ok;
        summaryShown_ = false;
        return KolEnter();
    }
    // While the summary is on, rows 1 and 2 hold labels and amounts, which must not be read as
    // digit keys.
    if (summaryShown_) return KolAction::None;
    // Both faces of this key send the decimal key; whether it separates or clears is decided by
    // dotState_ and the entry.
    if (key == CE || key == separator()) return addKey(keycode::PadDecimal);
    return addKey(keycode::Digit0 + static_cast<int>(text::leadingNumber(key)));
}

KolAction KolKeypad::addKey(int keyCode) {
    const QString key = KeyToKolChar(keyCode);
    if (key.isEmpty()) return KolAction::None;  // a key that maps to nothing changes nothing
    dropPrompt();
    lastKey_ = key;
    KolAddChar();
    return KolAction::None;
}

void KolKeypad::dropPrompt() {
    if (!promptPending_) return;
    promptPending_ = false;
    entry_.clear();
}

void KolKeypad::KolAddChar() {
    if (entry_.size() > 7) return;
    if ((persons_ && entry_.size() >= 2) || summaryShown_) return;
    const bool isSeparator = lastKey_ == separator();
    // A separator needs digits before it and a value up to 9999: after 9999 it is added, after
    // 12345 it empties the entry. Resetting dotState_ undoes the step KeyToKolChar has just made.
    if ((isSeparator && (entry_.isEmpty() || text::leadingNumber(entry_) > 9999)) || lastKey_ == Clear) {
        separatorClears_ = false;
        entry_.clear();
        dotState_ = 0;
        entryPoints_ = 14;
        return;
    }
    // Five characters of value at most: 99999, 9999.9, 99.99.
    if (text::plain(text::leadingNumber(entry_)).size() >= 5) return;
    entry_ += lastKey_;
    entryPoints_ = EntryPoints;
    // From here on the next decimal key would clear the entry, so its face changes to CE.
    if (text::leadingNumber(entry_) > 9999 || isSeparator) separatorClears_ = true;
}

KolAction KolKeypad::KolEnter() {
    // Every conversion comes first: a text that is no number throws and
    // leaves the keypad as it was.
    const QString entry = entry_.isEmpty() ? QString() : text::format(text::systemNumber(entry_), Money);
    // An empty entry or 0 closes without touching the persons text; 12 becomes the money text
    // first and is then shortened to 12.
    if (persons_) {
        const bool any = !entry.isEmpty() && text::leadingNumber(entry) > 0;
        const QString persons = any ? text::format(text::systemNumber(entry), QStringLiteral("##0")) : QString();
        entry_ = entry;
        if (!any) return close(KolAction::Close);
        personsText_ = persons;
        return close(KolAction::SetPersons);
    }
    if (entry.isEmpty()) return close(KolAction::Close);
    // With 1000 received for 850 the change is 150. Testing the formatted change keeps a tiny
    // binary remainder from turning an exact payment into too little.
    const QString change = text::format(text::systemNumber(entry) - text::systemNumber(totalText_), Money);
    const bool enough = text::systemNumber(change) >= 0;  // the change as shown
    entry_ = entry;
    // The first OK stops at the summary. Typing is blocked from then on, so the second OK works on
    // the same amount and decides between Post and TooLittle.
    ++okCount_;
    dueText_ = totalText_;
    changeText_ = change;
    entryPoints_ = EntryPoints;
    summaryShown_ = true;
    if (okCount_ < 2) return KolAction::ShowChange;
    summaryShown_ = false;
    okCount_ = 0;
    return close(enough ? KolAction::Post : KolAction::TooLittle);
}

KolAction KolKeypad::close(KolAction action) {
    dotState_ = 0;
    promptPending_ = true;
    closed_ = true;
    return action;
}

qint32 KolKeypad::separatorKeyColour() const {
    return separatorClears_ ? DarkRed : systemColour(SystemColour::WindowText);
}

QString KolKeypad::cellText(int row, int column) const {
    if (row < 1 || row >= Rows || column < 1 || column >= Columns) return {};
    if (summaryShown_ && row <= 2) {
        if (column == 1) return row == 1 ? QStringLiteral("К ОПЛАТЕ") : QStringLiteral("СДАЧА");
        return row == 1 ? dueText_ : changeText_;
    }
    // Row 1 holds 7 to 9 and row 3 holds 1 to 3: row 1, column 2 gives 2 * 3 + 2 = 8.
    if (row <= 3) return QString::number((3 - row) * 3 + column);
    if (summaryShown_) return Ok;
    if (column == 1) return QStringLiteral("0");
    if (persons_ || column == 3) return Ok;
    return separatorClears_ ? CE : separator();
}

}  // namespace restaurant
