/*
 * Resolves a relative picture name below the program folder part by part, taking the exact
 * spelling when it exists and otherwise the first entry equal but for letter case, and gives an
 * empty text as soon as a part has no match.
 */
#include "restaurant/pictures.h"

#include "core/program.h"

#include <QDir>
#include <QFileInfo>

namespace restaurant {

QString findPicture(const QString& relative) {
    QString folder = core::programFolder();
    if (folder.isEmpty()) return {};
    const QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString exact = folder + u'/' + parts[i];
        const bool last = i == parts.size() - 1;
        // Only the last part may be a file; those before it have to be folders.
        if (last ? QFileInfo(exact).isFile() : QFileInfo(exact).isDir()) {
            folder = exact;
            continue;
        }
        QString found;
        const QStringList names = QDir(folder).entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& n : names)
            if (n.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = n;
                break;
            }
        if (found.isEmpty()) return {};
        folder += u'/' + found;
    }
    return parts.isEmpty() ? QString() : folder;
}

}  // namespace restaurant
