#pragma once
// The two functions through which stored values are read.
#include <QVariant>

namespace core {

// The default when the value is Null or holds nothing; an empty text stays.
QVariant NullToDefault(const QVariant& value, const QVariant& defaultValue);
// A check box's value: 0 for False, 1 for True, 2 for anything else.
unsigned char BoolToCheckValue(const QVariant& value);

}  // namespace core
