#pragma once
// The two halves of a crash test, each run in a process of its own by the
// test program re-executing itself: a posting that ends its process
// abruptly at its i-th step (a database statement, a file operation, a
// printer command), and the program's start on the same folder.
#include <QString>
#include <QStringList>

namespace crashtest {

// The exit code of a process that ended itself at its step.
constexpr int kCrashed = 86;

// "--child" <what> <folder> <step>: what is "shop-f11", "shop-f2",
// "restaurant" (the open order as marked), "shop-start" (a step: the start
// itself dies there) or "restaurant-start". Step 0 counts the steps into
// "<folder>/steps.txt".
// The boxes a start showed go to "<folder>/shown.txt".
int runChild(const QStringList& args);

}  // namespace crashtest
