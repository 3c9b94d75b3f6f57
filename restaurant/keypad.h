#pragma once
// The on-screen keypad without its window: the entry, the keys' texts and
// what OK leads to. Persons mode takes 1 to 99 persons; received-sum mode
// takes an amount up to 99999, shows the amount due and the change on the
// first OK and asks for the posting on the second. One keypad object lives
// from the keypad's opening to its closing.
#include <QString>

namespace restaurant {

enum class KolAction {
    None,        // the keypad stays open
    ShowChange,  // the summary of amount due and change is on; the keypad moves down
    SetPersons,  // the persons label takes personsText(); the keypad closes
    Post,        // the change is not negative: post the order, on success start a new one; the keypad closes
    TooLittle,   // the change is negative: "Сумма недостаточна для оплаты!"; the keypad closes
    Close,       // nothing to do: the keypad closes and nothing changes
};

class KolKeypad {
public:
    static constexpr int Rows = 5;     // row 0 hidden, keys in rows 1 to 4
    static constexpr int Columns = 4;  // column 0 hidden, keys in columns 1 to 3
    static constexpr double PromptPoints = 14.25;
    static constexpr double EntryPoints = 32;

    // totalText: the order total as its label shows it.
    KolKeypad(bool kolPersonsMode, const QString& totalText);

    // A released key by its Windows code; auto-repeated releases are ignored.
    KolAction keyUp(int keyCode, bool autoRepeat = false);
    // A touch on the key grid's cell.
    KolAction touch(int row, int column);

    // A key's text, keeping KolDotState: a digit (none as third decimal), the
    // system's decimal separator or "clr" for the decimal key, else nothing.
    QString KeyToKolChar(int keyCode);

    bool KolPersonsMode() const { return persons_; }
    qint16 KolDotState() const { return dotState_; }
    // The prompt label: the prompt until the first key, then the entry.
    const QString& entry() const { return entry_; }
    double entryPoints() const { return entryPoints_; }
    bool PromptPending() const { return promptPending_; }
    bool SummaryShown() const { return summaryShown_; }
    qint16 OkCount() const { return okCount_; }
    const QString& LastKey() const { return lastKey_; }
    bool closed() const { return closed_; }

    // The separator key reads "CE" in dark red while it clears the entry.
    bool separatorClears() const { return separatorClears_; }
    qint32 separatorKeyColour() const;
    // The text of a cell of the key grid, the summary's texts included.
    QString cellText(int row, int column) const;

    const QString& dueText() const { return dueText_; }
    const QString& changeText() const { return changeText_; }
    const QString& personsText() const { return personsText_; }

private:
    KolAction addKey(int keyCode);
    void dropPrompt();
    void KolAddChar();
    KolAction KolEnter();
    KolAction close(KolAction action);

    bool persons_;
    QString totalText_;
    qint16 dotState_ = 0;
    QString entry_;
    double entryPoints_ = PromptPoints;
    bool promptPending_ = true;
    bool summaryShown_ = false;
    qint16 okCount_ = 0;
    QString lastKey_;
    bool separatorClears_ = false;
    bool closed_ = false;
    QString dueText_;
    QString changeText_;
    QString personsText_;
};

}  // namespace restaurant
