/*
 * Turns caught exceptions into the program's error type, shows them and, when a place is given,
 * records them through the journal module.
 */
#include "core/errortrap.h"

#include "core/journal.h"
#include "platform/db/serverstring.h"
#include "platform/ui/dialogs.h"

namespace core {

QString errorText(const platform::Error& e) {
    // The description goes in last, so a "%1" inside it is not taken for a marker. Number 5 with
    // "x" gives "(5) x".
    return QStringLiteral("(%1) %2").arg(e.number()).arg(e.description());
}

QString MaskPasswords(const QString& text) { return platform::db::maskPasswordItems(text); }

void ShowError(const platform::Error& e) { platform::ui::msgBox(MaskPasswords(e.description())); }

void ReportError(const QString& place, const platform::Error& e) {
    ShowError(e);
    WriteErrorReport(place, errorText(e));
}

void HandleError(const QString& place, const std::exception& e) {
    const platform::Error err = asError(e);
    if (place.isEmpty())
        ShowError(err);
    else
        ReportError(place, err);
}

platform::Error asError(const std::exception& e) {
    // An error of the program's own type keeps its number and description.
    if (auto* pe = dynamic_cast<const platform::Error*>(&e)) return *pe;
    // An internal failure that is not one of ours: "invalid procedure call".
    return platform::Error(5, QString::fromLocal8Bit(e.what()));
}

}  // namespace core
