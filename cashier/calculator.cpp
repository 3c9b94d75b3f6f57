/*
 * Works out the payment while the cashier types: the amount received, the change due and whether
 * the check can be approved. Every new text of the box passes through Text1_Change into change(),
 * which either corrects the text or accepts it and refreshes the labels. A correction goes through
 * setText, which raises the change again, so the nested run does the rest and the outer one
 * returns. Amounts are read with the system's decimal separator, both from the box and from the
 * labels.
 */
#include "cashier/calculator.h"

#include "cashier/salescheck.h"
#include "core/errortrap.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>

namespace cashier {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {
QString amount(double v) { return platform::text::format(v, QStringLiteral("###0.00")); }
}  // namespace

QString PaymentCalculator::CelDrob() {
    try {
        // 1.2 is formatted as "1.2" or "1,2", and the character at position 1 is the separator.
        return platform::text::gridStandard(1.2).mid(1, 1);
    } catch (const std::exception&) {
        return QString(platform::text::decimalSeparator());
    }
}

std::optional<double> PaymentCalculator::readAmount(const QString& text) {
    QString t = TrimBlanks(text);
    const QChar sep = platform::text::decimalSeparator();
    static const QRegularExpression digits(QStringLiteral("\\d"));
    const QRegularExpression re(QStringLiteral("^[+-]?\\d*(") + QRegularExpression::escape(QString(sep)) +
                                QStringLiteral("\\d*)?$"));
    // The pattern alone would accept an empty text, a bare sign or a bare separator, so at least
    // one digit is required. With a comma as separator "5," gives 5 and ",5" gives 0.5, while
    // "1,2,3" gives nothing.
    if (!re.match(t).hasMatch() || !t.contains(digits)) return std::nullopt;
    t.replace(sep, u'.');
    return t.toDouble();
}

// Blank text counts as 0, and a percentage becomes a fraction: "50%" gives 0.5. A lone "%" is
// "Error".
QVariant PaymentCalculator::RecognizeFormatValue(const QString& inValue) {
    QString t = TrimBlanks(inValue);
    if (t.isEmpty()) t = QStringLiteral("0");
    std::optional<double> v;
    if (t.endsWith(u'%')) {
        v = readAmount(t.chopped(1));
        if (v) *v /= 100;
    } else {
        v = readAmount(t);
    }
    return v ? QVariant(*v) : QVariant(QStringLiteral("Error"));
}

bool PaymentCalculator::CheckCorrect(double value, const QString& typed) {
    return core::Trap(QStringLiteral("frmApprov: CheckCorrect"), false, [&] {
        if (value < 0) {
            platform::ui::msgBox(QStringLiteral("Сумма не должна быть отрицательной!\r\nОткорректируйте значение."));
            return false;
        }
        if (platform::text::roundHalfEven(value, 2) != value) {
            platform::ui::msgBox(QStringLiteral("Количество знаков после запятой больше 2!\r\nОткорректируйте значение."));
            return false;
        }
        // The digits as typed: a scanned barcode is far longer than any amount.
        QString t = TrimBlanks(typed);
        t.replace(platform::text::decimalSeparator(), u'.');
        if (t.startsWith(u'+')) t.remove(0, 1);
        // Up to 11 characters pass, as in "99999999.99"; a 13-digit barcode gives 14 > 12 and is
        // refused. The message comes back until it is answered with OK, then the box is emptied,
        // which the nested change turns into "0".
        if (t.size() + 1 > 12) {
            while (platform::ui::msgBox(QStringLiteral("В этой форме вводится сумма клиента!"), Buttons::OKCancel,
                                        Icon::Critical, {}, 2) != Answer::OK) {
            }
            setText(QString());
            Poluch = amount(0);
            Sdacha = amount(0);
            return false;
        }
        return true;
    });
}

void PaymentCalculator::setText(const QString& text) {
    Text1.text = text;
    Text1.caret = 0;
    Text1.selectionStart = 0;
    Text1.selectionLength = 0;
    Text1_Change();
}

void PaymentCalculator::cancel() {
    Summa = Poluch = Sdacha = QStringLiteral("0,00");
    setText(QStringLiteral("0"));
}

void PaymentCalculator::Text1_Change() {
    // Corrections nest, one level for each setText; at most nine runs can be open at once, and a
    // deeper change is ignored.
    if (depth_ > 8) return;
    ++depth_;
    core::TrapVoid(QStringLiteral("frmApprov: Text1_Change"), [&] { change(); });
    --depth_;
}

// A change the handler makes itself is handled by the change it raises; the
// outer run stops there, so no message is shown twice.
void PaymentCalculator::change() {
    // setText puts the caret at 0, so the run after a separator swap restores it here. "12." with
    // the caret at 3 becomes "12,", and min(4, 3) leaves the caret at the end.
    if (CaretShift > 0) {
        Text1.caret = std::min(CaretShift + 1, int(Text1.text.size()));
        CaretShift = 0;
    }
    const int p = Text1.caret;
    const QString trimmed = TrimBlanks(Text1.text);
    if (trimmed.isEmpty()) {
        setText(QStringLiteral("0"));
        // The "0" is left selected so that the next digit typed replaces it.
        Text1.selectionStart = 0;
        Text1.selectionLength = 1;
        return;
    }
    const QString s = CelDrob();
    const QString other = s == QStringLiteral(".") ? QStringLiteral(",") : s == QStringLiteral(",") ? QStringLiteral(".") : QString();
    if (!other.isEmpty() && trimmed.contains(other)) {
        // One wrong separator is swapped per run; the nested run finds the next one.
        const int k = int(trimmed.indexOf(other));
        CaretShift = Text1.caret;
        setText(trimmed.left(k) + s + trimmed.mid(k + 1));
        return;
    }
    // A text ending in "%" is no amount received either.
    const QVariant recognized = RecognizeFormatValue(Text1.text);
    if ((recognized.typeId() == QMetaType::QString && recognized.toString() == QStringLiteral("Error")) ||
        trimmed.endsWith(u'%')) {
        // The last accepted text comes back, with the caret where it stood before, as far as that
        // text reaches.
        setText(LastGoodText);
        Text1.caret = std::min(p, int(Text1.text.size()));
        Text1.selectionStart = Text1.caret;
        Text1.selectionLength = 0;
        return;
    }
    LastGoodText = Text1.text;
    const double a = readAmount(Text1.text).value_or(0);
    if (!CheckCorrect(a, Text1.text)) return;
    approveEnabled = a > 0;
    Poluch = amount(a);
    // With 150 to pay, 200 gives c = 50 as change; 100 gives c = -50, so approval is switched off
    // and the change shown is 0. An exact payment gives 0 and stays approved. A label that cannot
    // be read counts as 0.
    const double c = readAmount(Poluch).value_or(0) - readAmount(Summa).value_or(0);
    if (c >= 0) {
        Sdacha = amount(c);
    } else {
        approveEnabled = false;
        Sdacha = amount(0);
    }
}

}  // namespace cashier
