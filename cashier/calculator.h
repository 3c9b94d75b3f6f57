#pragma once
// The payment calculator without its window: the amount received as typed,
// the change, and whether the check may be approved.
#include <QString>
#include <QVariant>
#include <optional>

namespace cashier {

// The amount box as the handler sees and leaves it.
struct AmountBox {
    QString text;
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

class PaymentCalculator {
public:
    // Labels and the approve button.
    QString Poluch = QStringLiteral("0,00");
    QString Summa = QStringLiteral("0,00");
    QString Sdacha = QStringLiteral("0,00");
    bool approveEnabled = false;
    AmountBox Text1;

    // The text of the amount box changed (by the user or by this handler).
    void Text1_Change();
    // Sets the box's text as a program does: raises the change.
    void setText(const QString& text);
    // "Отмена проводки чека": the labels and the box back to nothing.
    void cancel();

    // The system's decimal separator as text.
    static QString CelDrob();
    // The amount held by a text, or the text "Error".
    static QVariant RecognizeFormatValue(const QString& inValue);
    // A number by the regional settings, wholly; nothing when it is none.
    static std::optional<double> readAmount(const QString& text);
    // The amount passes the checks (shows why not); `typed` is the text it was read from.
    bool CheckCorrect(double value, const QString& typed);

private:
    QString LastGoodText;
    int CaretShift = 0;
    int depth_ = 0;
    void change();
};

}  // namespace cashier
