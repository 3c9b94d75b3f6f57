#pragma once
// The settings window: the back-office connection, the receiver and the
// article, the exchange folder, the shop, the slips, the fiscal printer, the
// cashier's rights and the trading points served. Opened modally after the
// administrator login; see installSettingsOpener.
#include "config/settingseditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace config {

class frmSettings : public QDialog {
    Q_OBJECT
public:
    // The administrator's name, as typed at the login.
    explicit frmSettings(const QString& loginSetSucceedUser, QWidget* parent = nullptr);

    SettingsEditor editor;
    platform::db::Recordset Point2Combo;
    platform::db::Recordset ArticlData;
    platform::db::Recordset rstLP;

    QLineEdit* MyBasePath;
    QPushButton* CommandConnString;
    QComboBox* TDBComboPoint2;
    QComboBox* TDBComboArticl;
    QLineEdit* path_grr;
    QPushButton* CommandGRR;
    QLineEdit* TextShopName;
    QLineEdit* TextShopAddress;
    QCheckBox* CheckSlip;
    QLabel* lblWidthSlip;
    QComboBox* ComboWidthSlip;
    QLabel* lblLeftMargin;
    QLineEdit* txtLeftMargin;
    QScrollBar* VScrollLeftMargin;
    QCheckBox* CheckFP;
    QLabel* lblFiscModel;
    QComboBox* cmbFiscModel;
    QLabel* lblCOM;
    QComboBox* cmbCOM;
    QCheckBox* CheckAllowDel;
    QCheckBox* CheckCD;
    QCheckBox* chkMinus;
    QTableWidget* TDBGridPointAccess;
    QPushButton* CommandPointNew;
    QPushButton* CommandPointEdit;
    QPushButton* CommandPointDelete;
    QPushButton* CommandSettingSave;
    QPushButton* CommandSettingCancel;
    QPushButton* cmdHelp;

    // The controls' values as Save reads them.
    SettingsForm form() const;
    // The margin bar's value in twips (the bar's top end is its greatest).
    int marginValue() const;
    void setMarginValue(int twips);

public Q_SLOTS:
    void CheckSlip_Click();
    void CheckAllowDel_Click();
    void CheckFP_Click();
    void CommandConnString_Click();
    void CommandGRR_Click();
    void cmdHelp_Click();
    void CommandSettingSave_Click();
    void CommandSettingCancel_Click();
    void CommandPointNew_Click();
    void CommandPointEdit_Click();
    void TDBGridPointAccess_DblClick();
    void CommandPointDelete_Click();
    void InitListPoint();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVariant point2Bound_;
    QVariant articlBound_;
    bool unloaded_ = false;

    void Form_Load();
    void InitPoint2Combo();
    void InitArticlCombo();
    void initCombo(const char* routine, QComboBox* combo, platform::db::Recordset& source,
                   platform::db::Recordset (*open)(), const char* bound, const char* shown, const QVariant& stored,
                   QString (*nameOf)(int));
    void editCurrentPoint(const char* routine);
};

// Makes the administrator login and the settings window the workstation's
// settings opener (core::OpenSettings).
void installSettingsOpener();

}  // namespace config
