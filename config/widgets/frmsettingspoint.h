#pragma once
// The picker of a trading point of the back office and its fiscal flag.
// The caller presets the members and reads them after the picker closes; a
// cancelled picker leaves them as preset.
#include "platform/db/recordset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace config {

class frmSettingsPoint : public QDialog {
    Q_OBJECT
public:
    explicit frmSettingsPoint(QWidget* parent = nullptr);

    int PointSet = 0;
    bool CheckFsc = false;
    bool CP_Enabled = true;
    platform::db::Recordset PointCombo;

    QComboBox* TDBComboPoint;
    QCheckBox* CheckFiscal;
    QPushButton* Command1;
    QPushButton* Command2;

    // Fills the controls from the members (the load).
    void Form_Load();

public Q_SLOTS:
    void TDBComboPoint_ItemChange();
    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool loaded_ = false;
};

}  // namespace config
