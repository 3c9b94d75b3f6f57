#pragma once
// One getter per column of the settings row; each call reads the row afresh.
#include <QString>

namespace core {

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

// A folder setting as the getters give it names a folder that exists; an
// empty setting (the separator alone) never counts as one.
bool FolderSettingExists(const QString& folder);

}  // namespace core
