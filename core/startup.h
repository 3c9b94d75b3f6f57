#pragma once
// The program's start before any window: backup and compaction of the
// working database, the two connections, the structure upgrade and the
// choice of the front end.
#include <QString>
#include <functional>

namespace core {

// How the start opens a front end; the core knows no windows, so the
// program's main() hands them in.
struct FrontEnds {
    std::function<void()> showCashier;     // the cashier window Form1, not modal
    std::function<void()> showRestaurant;  // the touch window DeskTopFrm, not modal
};

// The whole start. Reads no command line and no environment. Returns once the
// front end's window is shown; every failed step ends the program.
void Main(const FrontEnds& frontEnds);

// The one previous-instance test of the program: True when another running
// program holds the working database of this program folder. Otherwise this
// program holds it from now on, for its life (the cashier window's start
// asks again and gets False).
bool PrevInstance();

// Backs up "ShopTmp.mdb" into "backup" and compacts it; True on success.
bool CompactDatabase();
// Opens LocalConnection, upgrades it and opens MainConnection; True when both are open.
bool dbsOpen();
// The first line of "brovenal.ini" that is no comment; empty when none.
QString PathToShopTmpFromINI();
// The back-office connection string, after the db_gate rule.
QString PathToMyBase();
// True: the restaurant front end.
bool TypeOfProgram();

// The full path of this start's copy of the working database.
QString BackupFilePath();

// The application's help file, made "rivudevaruri.chm" in the shop mode.
QString AppHelpFile();
void setAppHelpFile(const QString& path);

// "brovenal.ini" in the program folder, whatever the letter case of its
// name; empty when there is none.
QString configurationFilePath();

// The compaction of the database engine (the workstation's compactor unless
// a test set another): writes a compacted copy of `source` to `destination`,
// which does not exist before; throws platform::Error.
void VacuumInto(const QString& source, const QString& destination);

}  // namespace core
