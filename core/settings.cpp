#include "core/settings.h"

#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/statements.h"
#include "core/values.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <optional>

namespace core {

using platform::Error;

namespace {

Recordset settingsRow() { return OpenStatic(QStringLiteral("select * from settings"), LocalConnection()); }

// The open scopes, and the row read in the outermost of them.
int scopes = 0;
std::optional<Recordset> heldRow;

// The column of the first row, Null read as `nullValue`; nothing without a row.
// A read that failed throws here, at the first use of the recordset, and is
// never held.
std::optional<QVariant> readColumn(const char* column, const QVariant& nullValue) {
    if (scopes > 0 && heldRow) {
        if (heldRow->eof()) return std::nullopt;
        return NullToDefault(heldRow->value(QLatin1String(column)), nullValue);
    }
    Recordset rs = settingsRow();
    std::optional<QVariant> v;
    if (!rs.eof()) v = NullToDefault(rs.value(QLatin1String(column)), nullValue);
    if (scopes > 0) heldRow = std::move(rs);
    else rs.close();
    return v;
}

// A stored value as a number; a value that is none fails as a conversion would.
double asNumber(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) throw Error(platform::errnum::TYPE_MISMATCH, QStringLiteral("Несоответствие типа"));
    return d;
}

template <class T>
T whole(const QVariant& v) {
    double d = std::nearbyint(asNumber(v));  // halves to the even neighbour
    if (!(d >= std::numeric_limits<T>::min() && d <= std::numeric_limits<T>::max()))
        throw platform::overflowError();
    return static_cast<T>(d);
}

bool flag(const QVariant& v) { return asNumber(v) != 0; }

QString text(const QVariant& v) { return v.toString(); }

QString endedBySeparator(QString folder) {
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    return folder;
}

template <class R, class Convert>
R getter(const char* name, const char* column, R noRow, const QVariant& nullValue, R failure, Convert convert) {
    return Trap(CorePlace(name), failure, [&]() -> R {
        std::optional<QVariant> v = readColumn(column, nullValue);
        return v ? convert(*v) : noRow;
    });
}

int wholeSetting(const char* name, const char* column) { return getter(name, column, 0, 0, 0, whole<int>); }
short portOrModel(const char* name, const char* column) {
    return getter<short>(name, column, 1, 0, 1, whole<short>);
}
bool flagSetting(const char* name, const char* column) { return getter(name, column, false, false, false, flag); }
QString textSetting(const char* name, const char* column) {
    return getter(name, column, QString(), QString(), QString(), text);
}
QString folderSetting(const char* name, const char* column) {
    return getter(name, column, QString(QDir::separator()), QString(), QString(),
                  [](const QVariant& v) { return endedBySeparator(v.toString()); });
}

}  // namespace

SettingsScope::SettingsScope() { ++scopes; }
SettingsScope::~SettingsScope() {
    if (--scopes == 0) heldRow.reset();
}

int GetPoint2Number() { return wholeSetting("GetPoint2Number", "point2_number"); }
int GetArticlNumber() { return wholeSetting("GetArticlNumber", "articl_number"); }
QString PathToOutput() { return folderSetting("PathToOutput", "path_to_output"); }
QString PathToFiscal() { return folderSetting("PathToFiscal", "path_to_fiscal_printer"); }
QString name_my_firm() { return textSetting("name_my_firm", "name_my_firm"); }
QString my_address() { return textSetting("my_address", "my_address"); }
bool print_slips() { return flagSetting("print_slips", "print_slips"); }
bool conf_delete() { return flagSetting("conf_delete", "conf_delete"); }
bool fp_en_or_dis() { return flagSetting("fp_en_or_dis", "fp_enable"); }
bool allow_delete() { return flagSetting("allow_delete", "allow_delete"); }
bool allow_minus() { return flagSetting("allow_minus", "allow_minus"); }
short FP_com_port() { return portOrModel("FP_com_port", "fp_com"); }
short FP_model() { return portOrModel("FP_model", "fp_type"); }
int GetNextDocNumber() { return wholeSetting("GetNextDocNumber", "next_doc_number"); }
int SlipWidth() { return wholeSetting("SlipWidth", "slip_width"); }
int LeftMargin() { return wholeSetting("LeftMargin", "margin_left"); }

int SetNextDocNumber(int number) {
    return Trap(CorePlace("SetNextDocNumber"), number, [&] {
        heldRow.reset();  // the getters that follow read what is stored
        Recordset rs = settingsRow();
        if (!rs.eof()) {
            rs.setValue(QStringLiteral("next_doc_number"), number);
            SaveSettingsRow(rs, LocalConnection());
        }
        rs.close();
        return number;
    });
}

void StoreSettings(platform::db::Connection& c, const QList<std::pair<QString, QVariant>>& values) {
    QStringList sets;
    QVariantList params;
    for (const auto& [column, value] : values) {
        sets << column + QStringLiteral("=?");
        params << value;
    }
    if (!sets.isEmpty()) c.execute(Statement(c, statements::UpdateFirstSettingsRow).arg(sets.join(u',')), params);
}

void SaveSettingsRow(Recordset& rs, platform::db::Connection& c) {
    rs.updateWith([&c](const QList<std::pair<QString, QVariant>>& columns) { StoreSettings(c, columns); });
}

bool FolderSettingExists(const QString& folder) {
    // An unset folder reads as the separator alone, which would name the root.
    if (folder.isEmpty() || folder == QDir::separator()) return false;
    return QFileInfo(folder).isDir();
}

}  // namespace core
