#pragma once
// A LIKE on a typed code made an index search: the code's fixed start, as
// far as letter case cannot change it, as a range [from, to) put in front of
// the pattern. The LIKE still decides; the range only narrows the rows it sees.
#include <QString>
#include <utility>

namespace core {

// Empty texts when the start is no such prefix (then the LIKE alone decides).
std::pair<QString, QString> LikePrefixRange(const QString& fixedStart);

}  // namespace core
