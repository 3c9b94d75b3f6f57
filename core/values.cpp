#include "core/values.h"

namespace core {

QVariant NullToDefault(const QVariant& value, const QVariant& defaultValue) {
    if (!value.isValid() || value.isNull()) return defaultValue;
    return value;
}

unsigned char BoolToCheckValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 2;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        // Stored booleans: 0 is False; True is 1 here and -1 where it came from.
        double d = value.toDouble();
        if (d == 0) return 0;
        if (d == 1 || d == -1) return 1;
        return 2;
    }
    default: return 2;
    }
}

}  // namespace core
