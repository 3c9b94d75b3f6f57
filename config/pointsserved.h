#pragma once
// The trading points this workstation serves (`point_access`), as the
// settings window changes them: each change is written at once, whatever the
// window's Save or Cancel does later.
#include "core/openrecordset.h"

#include <QString>
#include <QVariant>

namespace config {

// The picker's members, preset by the caller and read after it closes; a
// cancelled picker hands back the preset unchanged.
struct PointChoice {
    int PointSet = 0;  // 0: none
    bool CheckFsc = false;
    bool CP_Enabled = true;  // the point may be chosen (adding)
};

// The grid's source: every listed point.
platform::db::Recordset OpenPointList();
// The picker's source: the back office's open trading points by name.
QString PointComboQuery();
platform::db::Recordset OpenPointCombo();

// A stored fiscal flag; Null reads as False.
bool FiscalFlag(const QVariant& stored);

// Adds the chosen point with empty desks. False (with the duplicate box)
// when it is listed already; nothing when none was chosen.
bool AddPoint(const PointChoice& chosen);
// Sets the point's fiscal flag.
void SetPointFiscal(int pointNumber, bool fiscal);

// The two desks of the point added up, a Null desk counting as 0.
double PointBalance(int pointNumber);

// Deletes the point after its refusals and the question. The last listed
// point and a point whose desks hold money are refused; the test and the
// delete are one transaction on the row as it stands. True when deleted;
// `asked` tells whether the question was answered.
bool DeletePoint(int pointNumber, bool* asked = nullptr);

}  // namespace config
