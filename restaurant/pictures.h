#pragma once
// Pictures of the touch front end live in the program folder's "interface"
// folder; a name is found whatever the letter case of its parts.
#include <QString>

namespace restaurant {

// The file for a relative name such as "interface/food/01.bmp" in the
// program folder, or an empty text when there is none.
QString findPicture(const QString& relative);

}  // namespace restaurant
