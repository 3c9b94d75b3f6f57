/*
 * Lets the user pick a trading point and its fiscal flag, passing both through the public members.
 * The caller sets PointSet, CheckFsc and CP_Enabled after construction and before the first show,
 * because that show is when Form_Load copies them into the controls. Command1_Click copies the
 * choice back and accepts; Command2_Click rejects without touching the members.
 */
#include "config/widgets/frmsettingspoint.h"

#include "config/pointsserved.h"
#include "config/widgets/boundcombo.h"
#include "core/errortrap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace config {

namespace {
QString place(const char* routine) { return QStringLiteral("frmSettingsPoint: ") + QLatin1String(routine); }
}  // namespace

frmSettingsPoint::frmSettingsPoint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSettingsPoint"));
    setWindowTitle(QStringLiteral("Выбор торговой точки"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    TDBComboPoint = new QComboBox(this);
    TDBComboPoint->setObjectName(QStringLiteral("TDBComboPoint"));
    TDBComboPoint->setMinimumWidth(260);
    CheckFiscal = new QCheckBox(QStringLiteral("Фискальная"), this);
    CheckFiscal->setObjectName(QStringLiteral("CheckFiscal"));
    Command1 = new QPushButton(QStringLiteral("ОК"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Отмена"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // With autoDefault off and no default button set, Enter in the combo does not close the
    // picker.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(TDBComboPoint, 0, 0, 1, 3);
    grid->addWidget(CheckFiscal, 1, 0);
    grid->addWidget(Command1, 1, 1);
    grid->addWidget(Command2, 1, 2);

    // The activated signal comes only from the user's choice, so the index set in Form_Load does
    // not enable Command1.
    connect(TDBComboPoint, &QComboBox::activated, this, &frmSettingsPoint::TDBComboPoint_ItemChange);
    connect(Command1, &QPushButton::clicked, this, &frmSettingsPoint::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSettingsPoint::Command2_Click);
}

void frmSettingsPoint::showEvent(QShowEvent* event) {
    // Loads once, on the first show: the constructor would be too early to see the caller's
    // presets, and loading on a later show would overwrite what the user has chosen.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        // The size is fixed after the combo is filled, since its contents can change the size
        // hint; the centring below then uses that size.
        setFixedSize(sizeHint());
        if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void frmSettingsPoint::Form_Load() {
    try {
        PointCombo = OpenPointCombo();
        FillBoundCombo(*TDBComboPoint, PointCombo, QStringLiteral("point_number"), QStringLiteral("name_point"));
        // 0 stands for no point preset. A number missing from the list makes findData return -1,
        // which leaves the combo blank just as 0 does.
        if (PointSet != 0) TDBComboPoint->setCurrentIndex(TDBComboPoint->findData(PointSet));
        else TDBComboPoint->setCurrentIndex(-1);
        CheckFiscal->setChecked(CheckFsc);
        // With CP_Enabled false the point is locked and only the fiscal flag can be changed.
        TDBComboPoint->setEnabled(CP_Enabled);
        if (PointSet == 0) Command1->setEnabled(false);
    } catch (const std::exception& ex) {
        const platform::Error e = core::asError(ex);
        // The error keeps its number, and the combo's query is added to the description, so both
        // the box and the report show which query was in use.
        core::ReportError(place("Form_Load"),
                          platform::Error(e.number(), e.description() + QStringLiteral(" SQLstr=") + PointComboQuery()));
    }
}

void frmSettingsPoint::TDBComboPoint_ItemChange() { Command1->setEnabled(true); }

void frmSettingsPoint::Command1_Click() {
    core::TrapVoid(place("Command1_Click"), [&] {
        const QVariant bound = TDBComboPoint->currentData();
        // A blank combo gives an invalid value, whose text is empty. PointSet and CheckFsc then
        // both keep their presets, though the picker still closes as accepted.
        if (!bound.toString().trimmed().isEmpty()) {
            PointSet = bound.toInt();
            CheckFsc = CheckFiscal->isChecked();
        }
        accept();
    });
}

void frmSettingsPoint::Command2_Click() { reject(); }

}  // namespace config
