#pragma once
// A combo box over a recordset: shows one column, its items carry the bound one.
#include "platform/db/recordset.h"

#include <QComboBox>

namespace config {

inline void FillBoundCombo(QComboBox& combo, platform::db::Recordset& rows, const QString& bound, const QString& shown) {
    combo.clear();
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        combo.addItem(rows.value(shown).toString(), rows.value(bound));
    if (rows.recordCount() > 0) rows.moveFirst();
}

}  // namespace config
