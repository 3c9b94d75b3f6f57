#include "core/likeprefix.h"

namespace core {

std::pair<QString, QString> LikePrefixRange(const QString& fixedStart) {
    QString prefix;
    for (QChar c : fixedStart) {
        if (c.toUpper() != c || c.toLower() != c || c.isSurrogate() || c.unicode() == 0xFFFF) break;
        prefix += c;
    }
    if (prefix.isEmpty()) return {};
    QString to = prefix;
    to[to.size() - 1] = QChar(char16_t(to[to.size() - 1].unicode() + 1));
    return {prefix, to};
}

}  // namespace core
