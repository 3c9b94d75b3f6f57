#pragma once
// Text files of the program (journal, error report, exchange files): Windows-1251
// with CR LF line ends. A character the code page lacks is written as "?".
// Every failure throws platform::Error naming the file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::text {

QByteArray encode1251(const QString& text);
QString decode1251(const QByteArray& bytes);

// The text with each line break (CR LF, CR or LF) written as one blank, for a
// value inside one line of a file: a break in it would start a false line.
QString oneLine(const QString& text);

// The text without the blanks (U+0020, nothing else) at both ends.
QString trimBlanks(const QString& text);

// Opens for appending (creating the file when missing), writes, closes;
// `durable`: flushed to disk before it returns.
void appendLine(const QString& path, const QString& line);
void appendLines(const QString& path, const QStringList& lines, bool durable = false);

// Writes the whole file under path + ".tmp", flushes it to disk and then gives
// it the final name, replacing an older file of that name. On failure the
// ".tmp" is removed and an older file stays as it was.
void writeFileAtomic(const QString& path, const QStringList& lines);

// Lines without their ends (CR LF or LF).
QStringList readLines(const QString& path);

// A file written line by line: created or emptied on construction; the
// destructor closes it quietly when close() was not called.
class TextWriter {
public:
    explicit TextWriter(const QString& path);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void writeLine(const QString& line);
    // Several lines in one write.
    void writeLines(const QStringList& lines);
    // Flushes to disk and closes.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

// Gives a complete temporary file its final name, replacing an older file of
// that name in one step; the temporary file stays when this fails.
// `syncFolder` false: the caller makes the new name durable (syncFolder) after
// several renames in one folder.
void commitTemp(const QString& tmpPath, const QString& finalPath, bool syncFolder = true);
// Makes the names in a folder durable; a failure changes nothing for the caller.
void syncFolder(const QString& folder);

}  // namespace platform::text
