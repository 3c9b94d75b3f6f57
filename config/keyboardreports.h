#pragma once
// The key map's printouts: a list on A4 (`Keyboard1`), a picture of the
// keyboard on A4 turned sideways (`Keyboard2`) and a strip for the 80 mm
// receipt printer with a barcode per key (`Keyboard3`). All read the table
// `keyboard` on the working database.
#include "platform/report/report.h"

#include <memory>

namespace config {

class Keyboard1 : public platform::report::Report {
public:
    Keyboard1();

protected:
    void activate() override;
    void dataInitialize() override;
    void fetchData(bool& eof) override;
};

class Keyboard3 : public platform::report::Report {
public:
    Keyboard3();

protected:
    void dataInitialize() override;
    void fetchData(bool& eof) override;
};

class Keyboard2 : public platform::report::Report {
public:
    Keyboard2();
    // The key label and the name label of a key; the space bar's are wider.
    static QString keyLabelName(int index);
    static QString nameLabelName(int index);

protected:
    void activate() override;
    void dataInitialize() override;

private:
    platform::db::Recordset rstKeyboard;
    void ReportHeader_BeforePrint();
};

// An 8- or 13-digit code whose check digit is right: one that prints as bars.
bool IsValidEan(const QString& code);

// The menu "Печать" of the key map window.
enum class KeyMapPrintout { TovarUnsort, TovarSortedAlphavit, Print80, Print80woempty, TovarAsKeyboard };
// The layout of a menu item, with its data set.
std::unique_ptr<platform::report::Report> MakeKeyMapPrintout(KeyMapPrintout item);
// The menu item's caption and its name.
QString KeyMapPrintoutCaption(KeyMapPrintout item);
const char* KeyMapPrintoutName(KeyMapPrintout item);

}  // namespace config
