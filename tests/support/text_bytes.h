#pragma once
// The bytes of a text file of the program: Windows-1251 records ended by CR LF.
#include "platform/text/textfile.h"

#include <QByteArray>
#include <QStringList>

namespace testsupport {

inline QByteArray fileBytes(const QStringList& records) {
    QByteArray b;
    for (const QString& r : records)
        b += platform::text::encode1251(r) + "\r\n";
    return b;
}

}  // namespace testsupport
