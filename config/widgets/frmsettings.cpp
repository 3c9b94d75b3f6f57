/*
 * Builds the settings dialog and moves values between its controls and the editor object, which
 * restores and saves them. The constructor creates and connects the controls, then Form_Load fills
 * them; on saving, form() gathers them into a SettingsForm and the editor decides whether the
 * dialog may close. The list of points works apart from that: adding, editing or deleting a point
 * takes effect at once through AddPoint, SetPointFiscal and DeletePoint, not on Save. Every way of
 * closing passes through done(), which runs the editor's Unload once. The opener installed at the
 * end puts a login in front of the dialog.
 */
#include "config/widgets/frmsettings.h"

#include "config/pointsserved.h"
#include "config/widgets/boundcombo.h"
#include "config/widgets/frmsettingslogin.h"
#include "config/widgets/frmsettingspoint.h"
#include "core/context.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/lookups.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/values.h"
#include "core/widgets/windowports.h"
#include "platform/widgets/qtdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace config {

using platform::db::Recordset;

namespace {

// Gives the label under which a routine's errors are trapped, for example "frmSettings:
// Form_Load".
QString place(const char* routine) { return QStringLiteral("frmSettings: ") + QLatin1String(routine); }

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The stored numbers differ from Qt's own, where Checked is 2 and PartiallyChecked is 1, so a
// plain cast would swap ticked and grey.
int checkValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// 0, 1 or 2 (grey); a click makes a grey box plain again.
void setCheckValue(QCheckBox* box, int value) {
    // Any value other than 1 or 2 clears the box. Setting the state from code emits no clicked
    // signal, so callers must run the matching _Click method themselves to update dependent
    // controls.
    box->setTristate(value == 2);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QCheckBox(caption, parent), name);
    // Qt moves a grey box on to ticked at the first click; switching tristate off then keeps later
    // clicks between ticked and empty. This is connected at creation, so it runs before the
    // dialog's own clicked handlers.
    QObject::connect(b, &QCheckBox::clicked, b, [b] { b->setTristate(false); });
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field would
    // then press one of them.
    b->setAutoDefault(false);
    return b;
}

void paintUnknown(QComboBox* combo, bool unknown) {
    combo->setStyleSheet(unknown ? QStringLiteral("QComboBox { background-color: rgb(255, 221, 221); }") : QString());
}

}  // namespace

frmSettings::frmSettings(const QString& loginSetSucceedUser, QWidget* parent) : QDialog(parent) {
    // Set before Form_Load, whose first step already calls the editor to write the journal.
    editor.LoginSetSucceedUser = loginSetSucceedUser;
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Настройки приложения Brovenal"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    MyBasePath = named(new QLineEdit(this), "MyBasePath");
    MyBasePath->setReadOnly(true);
    CommandConnString = button(this, "CommandConnString", QStringLiteral("..."));
    TDBComboPoint2 = named(new QComboBox(this), "TDBComboPoint2");
    TDBComboArticl = named(new QComboBox(this), "TDBComboArticl");
    path_grr = named(new QLineEdit(this), "path_grr");
    CommandGRR = button(this, "CommandGRR", QStringLiteral("..."));
    TextShopName = named(new QLineEdit(this), "TextShopName");
    TextShopAddress = named(new QLineEdit(this), "TextShopAddress");

    auto* top = new QGridLayout;
    int row = 0;
    // Adds one captioned line to the grid. Without an extra button the field spans two columns, so
    // all fields end at the same right edge.
    auto line = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        top->addWidget(new QLabel(caption, this), row, 0);
        top->addWidget(w, row, 1, 1, extra ? 1 : 2);
        if (extra) top->addWidget(extra, row, 2);
        ++row;
    };
    line(QStringLiteral("Строка подключения:"), MyBasePath, CommandConnString);
    line(QStringLiteral("Получатель товара по умолчанию:"), TDBComboPoint2);
    line(QStringLiteral("Статья:"), TDBComboArticl);
    line(QStringLiteral("Каталог выгрузки файлов GRR:"), path_grr, CommandGRR);
    line(QStringLiteral("Название магазина:"), TextShopName);
    line(QStringLiteral("Адрес магазина:"), TextShopAddress);
    top->setColumnStretch(1, 1);

    // Slips.
    auto* slips = named(new QGroupBox(QStringLiteral("Печать"), this), "FramePrint");
    CheckSlip = checkBox(slips, "CheckSlip", QStringLiteral("Разрешить печать нефискальных чеков:"));
    lblWidthSlip = named(new QLabel(QStringLiteral("Ширина чека:"), slips), "lblWidthSlip");
    ComboWidthSlip = named(new QComboBox(slips), "ComboWidthSlip");
    lblLeftMargin = named(new QLabel(QStringLiteral("Отступ слева:"), slips), "lblLeftMargin");
    txtLeftMargin = named(new QLineEdit(slips), "txtLeftMargin");
    // Read-only for the user: the margin is changed with the scroll bar, and the two handlers
    // connected below keep text and bar together.
    txtLeftMargin->setReadOnly(true);
    txtLeftMargin->setMaximumWidth(60);
    VScrollLeftMargin = named(new QScrollBar(Qt::Vertical, slips), "VScrollLeftMargin");
    // Held negated, so that the up arrow adds: the bar's top end is 330.
    VScrollLeftMargin->setRange(-kMarginMax, 0);
    VScrollLeftMargin->setSingleStep(kMarginStep);
    VScrollLeftMargin->setPageStep(kMarginStep);
    // As high as the text field, so the bar serves as a pair of up and down arrows beside it.
    VScrollLeftMargin->setFixedHeight(txtLeftMargin->sizeHint().height());
    auto* slipGrid = new QGridLayout(slips);
    slipGrid->addWidget(CheckSlip, 0, 0, 1, 3);
    slipGrid->addWidget(lblWidthSlip, 1, 0);
    slipGrid->addWidget(ComboWidthSlip, 1, 1, 1, 2);
    slipGrid->addWidget(lblLeftMargin, 2, 0);
    slipGrid->addWidget(txtLeftMargin, 2, 1);
    slipGrid->addWidget(VScrollLeftMargin, 2, 2, Qt::AlignLeft);

    // Fiscal printer.
    auto* fiscal = named(new QGroupBox(QStringLiteral("Фискальный регистратор"), this), "FrameFP");
    CheckFP = checkBox(fiscal, "CheckFP", QStringLiteral("Разрешить печать фиск. чеков:"));
    lblFiscModel = named(new QLabel(QStringLiteral("Фискальный регистратор: "), fiscal), "lblFiscModel");
    cmbFiscModel = named(new QComboBox(fiscal), "cmbFiscModel");
    lblCOM = named(new QLabel(QStringLiteral("COM порт:"), fiscal), "lblCOM");
    cmbCOM = named(new QComboBox(fiscal), "cmbCOM");
    auto* fpGrid = new QGridLayout(fiscal);
    fpGrid->addWidget(CheckFP, 0, 0, 1, 2);
    fpGrid->addWidget(lblFiscModel, 1, 0);
    fpGrid->addWidget(cmbFiscModel, 1, 1);
    fpGrid->addWidget(lblCOM, 2, 0);
    fpGrid->addWidget(cmbCOM, 2, 1);

    // Cashier's rights.
    auto* rights = named(new QGroupBox(QStringLiteral("Права кассира"), this), "FrameRights");
    CheckAllowDel = checkBox(rights, "CheckAllowDel", QStringLiteral("Разрешить удаление строк, очистку и удаление чека:"));
    CheckCD = checkBox(rights, "CheckCD", QStringLiteral("Требовать основания при удалении:"));
    chkMinus = checkBox(rights, "chkMinus", QStringLiteral("Разрешать отгрузку товаров \"в минус\":"));
    auto* rightsBox = new QVBoxLayout(rights);
    rightsBox->addWidget(CheckAllowDel);
    rightsBox->addWidget(CheckCD);
    rightsBox->addWidget(chkMinus);

    // Points served.
    TDBGridPointAccess = named(new QTableWidget(0, 3, this), "TDBGridPointAccess");
    TDBGridPointAccess->setHorizontalHeaderLabels(
        {QStringLiteral("Номер ТТ"), QStringLiteral("Название"), QStringLiteral("Фискальная")});
    TDBGridPointAccess->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TDBGridPointAccess->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one row selected at a time, currentRow() is enough to tell Edit and Delete which point
    // is meant.
    TDBGridPointAccess->setSelectionMode(QAbstractItemView::SingleSelection);
    TDBGridPointAccess->verticalHeader()->hide();
    TDBGridPointAccess->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TDBGridPointAccess->setMinimumHeight(120);
    CommandPointNew = button(this, "CommandPointNew", QStringLiteral("&Добавить"));
    CommandPointEdit = button(this, "CommandPointEdit", QStringLiteral("&Редактировать"));
    CommandPointDelete = button(this, "CommandPointDelete", QStringLiteral("&Удалить"));
    auto* points = new QGridLayout;
    points->addWidget(new QLabel(QStringLiteral("Список доступных торговых точек для РМК:"), this), 0, 0, 1, 2);
    points->addWidget(TDBGridPointAccess, 1, 0, 4, 1);
    points->addWidget(CommandPointNew, 1, 1);
    points->addWidget(CommandPointEdit, 2, 1);
    points->addWidget(CommandPointDelete, 3, 1);
    // The table covers rows 1 to 4 and the buttons rows 1 to 3; the empty row 4 takes the spare
    // height and keeps the buttons together at the top.
    points->setRowStretch(4, 1);

    CommandSettingSave = button(this, "CommandSettingSave", QStringLiteral("&Сохранить"));
    CommandSettingCancel = button(this, "CommandSettingCancel", QStringLiteral("&Отмена"));
    cmdHelp = button(this, "cmdHelp", QStringLiteral("Справка (F1)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(CommandSettingSave);
    buttons->addWidget(CommandSettingCancel);

    auto* frames = new QGridLayout;
    frames->addWidget(slips, 0, 0);
    frames->addWidget(fiscal, 0, 1);
    frames->addWidget(rights, 1, 0, 1, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(frames);
    all->addLayout(points);
    all->addLayout(buttons);

    connect(CheckSlip, &QCheckBox::clicked, this, &frmSettings::CheckSlip_Click);
    connect(CheckAllowDel, &QCheckBox::clicked, this, &frmSettings::CheckAllowDel_Click);
    connect(CheckFP, &QCheckBox::clicked, this, &frmSettings::CheckFP_Click);
    // The bar writes the text and the text moves the bar. The circle ends because setValue with an
    // unchanged value emits nothing.
    connect(VScrollLeftMargin, &QScrollBar::valueChanged, this,
            [this] { txtLeftMargin->setText(QString::number(marginValue())); });
    connect(txtLeftMargin, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        // Text "12.5" rounds to 12, the bar goes to -12, and its handler writes "12" back. The bar
        // also cuts a value to its range. Text that is no number leaves the bar where it was.
        if (ok) setMarginValue(static_cast<int>(std::nearbyint(d)));
    });
    // activated comes only from a choice by the user, not from filling the combo or setting its
    // index. So point2Bound_ keeps the stored value, even one missing from the list, until another
    // is picked.
    connect(TDBComboPoint2, &QComboBox::activated, this, [this] {
        point2Bound_ = TDBComboPoint2->currentData();
        paintUnknown(TDBComboPoint2, false);
    });
    connect(TDBComboArticl, &QComboBox::activated, this, [this] {
        articlBound_ = TDBComboArticl->currentData();
        paintUnknown(TDBComboArticl, false);
    });
    connect(CommandConnString, &QPushButton::clicked, this, &frmSettings::CommandConnString_Click);
    connect(CommandGRR, &QPushButton::clicked, this, &frmSettings::CommandGRR_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSettings::cmdHelp_Click);
    connect(CommandSettingSave, &QPushButton::clicked, this, &frmSettings::CommandSettingSave_Click);
    connect(CommandSettingCancel, &QPushButton::clicked, this, &frmSettings::CommandSettingCancel_Click);
    connect(CommandPointNew, &QPushButton::clicked, this, &frmSettings::CommandPointNew_Click);
    connect(CommandPointEdit, &QPushButton::clicked, this, &frmSettings::CommandPointEdit_Click);
    connect(CommandPointDelete, &QPushButton::clicked, this, &frmSettings::CommandPointDelete_Click);
    connect(TDBGridPointAccess, &QTableWidget::cellDoubleClicked, this, &frmSettings::TDBGridPointAccess_DblClick);

    // Must follow the connections, since the loaded margin text reaches the scroll bar through
    // textChanged.
    Form_Load();
    // Taken after loading, when the combos hold their items and count in the size hint. A hint of
    // 580 by 700 becomes 640 by 700. The centring below relies on this final size.
    setFixedSize(sizeHint().expandedTo(QSize(640, 0)));
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// The margin as a positive number: a bar value of -120 reads as 120. Use this pair rather than the
// bar's own value, so the sign is turned in one place.
int frmSettings::marginValue() const { return -VScrollLeftMargin->value(); }
void frmSettings::setMarginValue(int twips) { VScrollLeftMargin->setValue(-twips); }

// Fills every control from one SettingsForm. Order matters: bound values before their combos,
// items before the index that selects among them, and a check box before the _Click method that
// enables its dependents. An exception skips the remaining steps, but the combos and the point
// list have traps of their own.
void frmSettings::Form_Load() {
    core::TrapVoid(place("Form_Load"), [&] {
        editor.WriteLoadJournal();
        // RestoreSettings: the values first, then each control in its order.
        const SettingsForm f = editor.RestoreSettings();
        MyBasePath->setText(f.MyBasePath);
        // A long connection string would otherwise show its end, where setText leaves the cursor.
        MyBasePath->setCursorPosition(0);
        path_grr->setText(f.path_grr);
        TextShopName->setText(f.TextShopName);
        TextShopAddress->setText(f.TextShopAddress);
        point2Bound_ = f.point2;
        articlBound_ = f.articl;
        InitPoint2Combo();
        InitArticlCombo();
        ComboWidthSlip->addItems(SlipWidthItems());
        ComboWidthSlip->setCurrentIndex(f.ComboWidthSlip);
        InitListPoint();
        setCheckValue(CheckSlip, f.CheckSlip);
        CheckSlip_Click();
        // Also moves the scroll bar, which until now stands at 0.
        txtLeftMargin->setText(f.txtLeftMargin);
        setCheckValue(CheckCD, f.CheckCD);
        setCheckValue(chkMinus, f.chkMinus);
        setCheckValue(CheckAllowDel, f.CheckAllowDel);
        CheckAllowDel_Click();
        cmbFiscModel->addItems(FiscalModelItems());
        cmbFiscModel->setCurrentIndex(f.cmbFiscModel);
        cmbCOM->addItems(ComPortItems());
        cmbCOM->setCurrentIndex(f.cmbCOM);
        setCheckValue(CheckFP, f.CheckFP);
        // Besides enabling the fiscal controls, this tells the cashier window the loaded state, so
        // merely opening the dialog sends that notification.
        CheckFP_Click();
    });
}

void frmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With the focus on Cancel, a stray Space closes the dialog without saving and leaves the
    // fields untouched.
    CommandSettingCancel->setFocus();
}

// A combo over its source, the stored value selected; pink when the back office does not know it.
void frmSettings::initCombo(const char* routine, QComboBox* combo, platform::db::Recordset& source,
                            platform::db::Recordset (*open)(), const char* bound, const char* shown,
                            const QVariant& stored, QString (*nameOf)(int)) {
    core::TrapVoid(place(routine), [&] {
        source = open();
        FillBoundCombo(*combo, source, QLatin1String(bound), QLatin1String(shown));
        // A stored value missing from the list gives findData -1, which leaves the combo with
        // nothing selected. An empty or non-numeric value is looked up as 0.
        combo->setCurrentIndex(combo->findData(stored.toInt()));
        // The colour depends on the name lookup, not on the list: a value with a name but no entry
        // in the list shows blank without turning pink.
        paintUnknown(combo, nameOf(stored.toInt()).isEmpty());
    });
}

void frmSettings::InitPoint2Combo() {
    initCombo("InitPoint2Combo", TDBComboPoint2, Point2Combo, OpenPoint2Combo, "point_number", "name_point",
              point2Bound_, core::GetNameOfPoint);
}

void frmSettings::InitArticlCombo() {
    initCombo("InitArticlCombo", TDBComboArticl, ArticlData, OpenArticlCombo, "articl_number", "articl_name",
              articlBound_, core::GetArticlName);
}

// Reopens the recordset and rebuilds the whole table, leaving the first row selected. Callers that
// want another row must select it again afterwards.
void frmSettings::InitListPoint() {
    core::TrapVoid(place("InitListPoint"), [&] {
        rstLP = OpenPointList();
        // Dropping the rows also deletes their items, which the table owns, so no item pointer may
        // be kept across a reload.
        TDBGridPointAccess->setRowCount(0);
        int row = 0;
        for (rstLP.moveFirst(); !rstLP.eof(); rstLP.moveNext(), ++row) {
            TDBGridPointAccess->insertRow(row);
            const QVariant number = rstLP.value(QStringLiteral("point_number"));
            const bool fiscal = FiscalFlag(rstLP.value(QStringLiteral("fiscal_print")));
            auto* n = new QTableWidgetItem(number.toString());
            // The number is kept beside its text; Edit and Delete read it from here and never
            // parse the cell.
            n->setData(Qt::UserRole, number);
            TDBGridPointAccess->setItem(row, 0, n);
            QString name;
            // Trapped for each row by itself, so a failed name lookup leaves that name blank while
            // the row and the ones after it still appear.
            core::TrapVoid(place("TDBGridPointAccess_UnboundColumnFetch"),
                           [&] { name = core::GetNameOfPoint(number.toInt()); });
            TDBGridPointAccess->setItem(row, 1, new QTableWidgetItem(name));
            auto* f = new QTableWidgetItem(fiscal ? QStringLiteral("Да") : QStringLiteral("Нет"));
            // The edit dialog takes its starting tick from this flag, not from the translated word
            // in the cell.
            f->setData(Qt::UserRole, fiscal);
            TDBGridPointAccess->setItem(row, 2, f);
        }
        if (row > 0) TDBGridPointAccess->selectRow(0);
    });
}

// Takes a snapshot of the controls for Save. The two combos are read through their bound values,
// so an unknown stored number survives a save. Disabled controls are read as well, a grey box
// stays 2, and an index is -1 where nothing is selected.
SettingsForm frmSettings::form() const {
    SettingsForm f;
    f.MyBasePath = MyBasePath->text();
    f.point2 = point2Bound_;
    f.articl = articlBound_;
    f.path_grr = path_grr->text();
    f.TextShopName = TextShopName->text();
    f.TextShopAddress = TextShopAddress->text();
    f.CheckSlip = checkValue(CheckSlip);
    f.ComboWidthSlip = ComboWidthSlip->currentIndex();
    f.txtLeftMargin = txtLeftMargin->text();
    f.CheckFP = checkValue(CheckFP);
    f.cmbFiscModel = cmbFiscModel->currentIndex();
    f.cmbCOM = cmbCOM->currentIndex();
    f.CheckAllowDel = checkValue(CheckAllowDel);
    f.CheckCD = checkValue(CheckCD);
    f.chkMinus = checkValue(chkMinus);
    return f;
}

void frmSettings::CheckSlip_Click() {
    // Only a full tick enables the slip controls; a grey box counts as off.
    const bool on = checkValue(CheckSlip) == 1;
    for (QWidget* w : {static_cast<QWidget*>(ComboWidthSlip), static_cast<QWidget*>(lblWidthSlip),
                       static_cast<QWidget*>(txtLeftMargin), static_cast<QWidget*>(VScrollLeftMargin),
                       static_cast<QWidget*>(lblLeftMargin)})
        w->setEnabled(on);
}

// Disabling the box does not clear it: its tick is still saved and shows again when deletion is
// allowed.
void frmSettings::CheckAllowDel_Click() { CheckCD->setEnabled(checkValue(CheckAllowDel) == 1); }

void frmSettings::CheckFP_Click() {
    const bool on = checkValue(CheckFP) == 1;
    for (QWidget* w : {static_cast<QWidget*>(lblFiscModel), static_cast<QWidget*>(cmbFiscModel),
                       static_cast<QWidget*>(lblCOM), static_cast<QWidget*>(cmbCOM)})
        w->setEnabled(on);
    // The cashier window's duplicate receipt follows at once, whatever the window's end.
    core::form1State().printCopyChkEnabled.notify(on);
}

void frmSettings::CommandConnString_Click() {
    core::TrapVoid(place("CommandConnString_Click"), [&] {
        // Where no editing hook is installed, this current string goes to ChangeConnection as it
        // is.
        QString s = core::MainConnection().connectionString();
        // The dialog's own result does not count: a cancelled one leaves the string.
        if (const auto& edit = core::workstation().editConnectionString) edit(s);
        editor.ChangeConnection(s);
    });
}

void frmSettings::CommandGRR_Click() {
    core::TrapVoid(place("CommandGRR_Click"), [&] {
        const QString chosen = core::BrowseForFolder(this, QStringLiteral("Каталог файлов .GRR"));
        // No folder chosen keeps the present path.
        if (chosen.isEmpty()) return;
        // Ends the path with the platform's separator: on Windows "D:\out" becomes "D:\out\",
        // while "D:\" stays. Trimming serves only the test, so spaces in the chosen name are kept.
        path_grr->setText(chosen.trimmed().endsWith(QDir::separator()) ? chosen : chosen + QDir::separator());
    });
}

void frmSettings::cmdHelp_Click() { core::ShowHelp(); }

// F1 opens the help here as in the cashier window.
void frmSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        cmdHelp_Click();
        return;
    }
    // Everything else goes on to QDialog, including Escape, which rejects the dialog, and F1
    // pressed with a modifier.
    QDialog::keyPressEvent(event);
}

void frmSettings::CommandSettingSave_Click() {
    // Any other outcome keeps the dialog open with the entries as typed. The fields are read anew
    // on each attempt.
    if (editor.Save(form()) == SaveOutcome::Close) accept();
}

void frmSettings::CommandSettingCancel_Click() {
    core::TrapVoid(place("CommandSettingCancel_Click"), [&] { reject(); });
}

// accept(), reject() and the window's close button all end here, so Unload needs no call in the
// button handlers.
void frmSettings::done(int result) {
    if (!unloaded_) {
        // Set before Unload, so that a second done() during or after it goes straight to the base
        // class and does not unload twice.
        unloaded_ = true;
        // The base call comes first, so the dialog is hidden and its result set before Unload,
        // which might not return.
        QDialog::done(result);
        editor.Unload();  // may end the program (the settings-only mode)
        return;
    }
    QDialog::done(result);
}

// The picker hands its result back in its public fields, starting from point 0 with no fiscal
// mark. The fields are passed to AddPoint however the picker was closed; when AddPoint returns
// false, the list stays as it is.
void frmSettings::CommandPointNew_Click() {
    core::TrapVoid(place("CommandPointNew_Click"), [&] {
        frmSettingsPoint picker(this);
        picker.CP_Enabled = true;
        picker.PointSet = 0;
        picker.CheckFsc = false;
        platform::widgets::runModal(picker);
        if (!AddPoint({picker.PointSet, picker.CheckFsc, picker.CP_Enabled})) return;
        InitListPoint();
    });
}

// Shared by the Edit button and the double click; the routine name only changes the label errors
// are trapped under. Without a current row it does nothing, whereas Delete raises an error.
void frmSettings::editCurrentPoint(const char* routine) {
    core::TrapVoid(place(routine), [&] {
        const int row = TDBGridPointAccess->currentRow();
        if (row < 0 || !TDBGridPointAccess->item(row, 0)) return;
        const int number = TDBGridPointAccess->item(row, 0)->data(Qt::UserRole).toInt();
        frmSettingsPoint picker(this);
        picker.CP_Enabled = false;
        picker.PointSet = number;
        picker.CheckFsc = TDBGridPointAccess->item(row, 2)->data(Qt::UserRole).toBool();
        platform::widgets::runModal(picker);
        // The flag is written only while the picker still holds the number it was opened with.
        if (picker.PointSet == number) SetPointFiscal(number, picker.CheckFsc);
        InitListPoint();
        // The reload selected row 0, so the edited row is selected again. If row 4 was edited and
        // only four rows (0 to 3) remain, the first stays selected.
        if (row < TDBGridPointAccess->rowCount()) TDBGridPointAccess->selectRow(row);
    });
}

void frmSettings::CommandPointEdit_Click() { editCurrentPoint("CommandPointEdit_Click"); }
void frmSettings::TDBGridPointAccess_DblClick() { editCurrentPoint("TDBGridPointAccess_DblClick"); }

void frmSettings::CommandPointDelete_Click() {
    core::TrapVoid(place("CommandPointDelete_Click"), [&] {
        const int row = TDBGridPointAccess->currentRow();
        if (row < 0 || !TDBGridPointAccess->item(row, 0))
            throw platform::Error(platform::errnum::BOF_OR_EOF,
                                  QStringLiteral("Текущая запись отсутствует или была удалена."));
        // Read before DeletePoint, because the reload that may follow destroys the item.
        const int number = TDBGridPointAccess->item(row, 0)->data(Qt::UserRole).toInt();
        // After the question the list is reopened, Yes or No; a refusal leaves it as shown.
        bool asked = false;
        // DeletePoint reports through the flag whether it got as far as asking; it stays false if
        // the call leaves it alone.
        DeletePoint(number, &asked);
        if (asked) InitListPoint();
    });
}

// Stores the opener in the workstation, so other code can open the settings without knowing these
// dialogs. The lambda captures nothing, and calling this again just replaces it.
void installSettingsOpener() {
    core::workstation().settingsOpener = [] {
        // Cleared before each login; otherwise a success from an earlier time would let a
        // cancelled login through to the settings.
        core::form1State().LoginSettingsSucceeded = false;
        // Taken before the login appears, while the active window is still the caller's, and then
        // used as owner of both dialogs.
        QWidget* owner = QApplication::activeWindow();
        frmSettingsLogin login(owner);
        platform::widgets::runModal(login);
        if (!core::form1State().LoginSettingsSucceeded) return;
        // Built only after a successful login, since the constructor already writes the journal
        // and loads the settings. The login object is still alive here and supplies the user's
        // name.
        frmSettings settings(login.LoginSetSucceedUser, owner);
        platform::widgets::runModal(settings);
    };
}

}  // namespace config
