#pragma once
// One getter per column of the settings row. Outside an operation each call
// reads the row afresh; inside a SettingsScope the row is read once.
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace platform::db {
class Connection;
class Recordset;
}  // namespace platform::db

namespace core {

// Held for the length of one operation (a posting, a look-up): the getters
// answer from one read of the row, taken at the first of them. A write
// through SetNextDocNumber is seen by the getters that follow. Scopes nest.
class SettingsScope {
public:
    SettingsScope();
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
};

int GetPoint2Number();
int GetArticlNumber();
// Both end in the path separator; an unset folder reads as the separator alone.
QString PathToOutput();
QString PathToFiscal();
QString name_my_firm();
QString my_address();
bool print_slips();
bool conf_delete();
bool fp_en_or_dis();
bool allow_delete();
bool allow_minus();
short FP_com_port();
short FP_model();
int GetNextDocNumber();
int SlipWidth();
int LeftMargin();
// Stores the fiscal document counter; returns its argument.
int SetNextDocNumber(int number);

// The values put into the first settings row by one statement that needs no
// key; without a row nothing is stored.
void StoreSettings(platform::db::Connection& c, const QList<std::pair<QString, QVariant>>& values);
// The edit pending on a recordset over the settings row, stored so.
void SaveSettingsRow(platform::db::Recordset& rs, platform::db::Connection& c);

// A folder setting as the getters give it names a folder that exists; an
// empty setting (the separator alone) never counts as one.
bool FolderSettingExists(const QString& folder);

}  // namespace core
