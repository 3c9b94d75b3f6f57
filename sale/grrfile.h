#pragma once
// The exchange invoice ("GIN" … ".grr") that hands one trading point's share of a
// posted check to the back office. Both postings write it through these four
// calls, doing their own work for a line right after its record is written.
// The writer shows nothing and reports nothing: every failure (open, write,
// close, rename) is thrown as platform::Error to the posting, which abandons
// the file and handles the error its own way.
#include "platform/db/recordset.h"
#include "platform/text/textfile.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace sale {

using platform::db::Recordset;

// One file being written. Moving it hands the open file on; destroying it
// while open abandons it (AbandonGrrFile).
class GrrWriter {
public:
    GrrWriter();
    ~GrrWriter();
    GrrWriter(GrrWriter&&) noexcept;
    GrrWriter& operator=(GrrWriter&&) noexcept;

    bool isOpen() const;
    // The folder and the base name "GIN<check>_<user>_<ddmmyy>_<point>".
    const QString& baseName() const { return base_; }
    QString tmpPath() const { return base_ + QStringLiteral(".tmp"); }
    QString finalPath() const { return base_ + QStringLiteral(".grr"); }

private:
    friend GrrWriter BeginGrrFile(const Recordset& header, const Recordset& point, const QString& folder,
                                  double pointSum);
    friend void WriteGrrLine(GrrWriter& writer, const Recordset& line);
    friend void FinishGrrFile(GrrWriter& writer);
    friend QString CommitGrrFile(GrrWriter& writer);
    friend void CloseGrrFile(GrrWriter& writer);
    friend void AbandonGrrFile(GrrWriter& writer);

    // Line records not yet written: they go in one write, at the latest when the file is closed.
    void flushLines();

    QString base_;
    bool finished_ = false;  // complete under ".tmp", waiting for its name
    std::unique_ptr<platform::text::TextWriter> file_;
    QStringList lines_;
};

// header: the current row of the check's `nakl` (nakl_number, user_number,
// date_utv, point2_number, articl_number, fiscal_document); point: the current
// row of `point_access` (point_number, fiscal_print). Creates or empties
// the ".tmp" in PathToOutput() and writes the ten header records. The sum
// of records 7 and 8 is read so that a failed read fails the file rather
// than writing 0.
GrrWriter BeginGrrFile(const Recordset& header, const Recordset& point);
// The same for a caller that has read the folder (PathToOutput) and the
// point's sum (ListSum) already, in its own transaction.
GrrWriter BeginGrrFile(const Recordset& header, const Recordset& point, const QString& folder, double pointSum);
// The folder and base name BeginGrrFile gives the point's file.
QString GrrBaseName(const Recordset& header, const Recordset& point, const QString& folder);
// line: the current row of the point's `list` lines; appends its record.
void WriteGrrLine(GrrWriter& writer, const Recordset& line);
// Closes the complete file and keeps it under ".tmp", for a posting that
// names its files only after its data has been committed.
void FinishGrrFile(GrrWriter& writer);
// Closes the file (unless finished), gives it the ".grr" name (an older file of that name is
// replaced) and returns the final path.
QString CommitGrrFile(GrrWriter& writer);
// Closes the complete file under its ".tmp" name, flushed to disk, for a
// posting that publishes it (commitTemp to finalPath()) only after its own
// commit. Throws when the file cannot be closed.
void CloseGrrFile(GrrWriter& writer);
// Closes the file without renaming it; never throws. The ".tmp" stays until
// the same name is written again.
void AbandonGrrFile(GrrWriter& writer);

// (fiscal_document = True) And (fiscal_print = True) in three-valued logic:
// true, false, or a null QVariant when one is Null and the other not false.
QVariant GrrFiscalMark(const Recordset& header, const Recordset& point);

// The point's lines of the open check, "select * from list where
// point_number=…" through OpenRecordset; a point without lines gets no file.
Recordset OpenGrrLines(int pointNumber);

// One value as the file writes it: "text", 12.5, .75, #2010-01-28#,
// #2010-01-28 14:05:09#, #14:05:09#, #TRUE#, #FALSE#, #NULL#.
QString GrrValue(const QVariant& value);

}  // namespace sale
