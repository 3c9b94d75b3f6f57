#pragma once
// A client-side snapshot of a query's rows, with the cursor operations the
// program uses. Writes go back to the source table through its key (or, for
// a table without one, through the row's original values). Rows are kept
// as compact cells and become QVariants only when read; a loop that reads
// each row once wants the forward Reader instead.
#include "platform/db/connection.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform::db {

// Field type codes as the callers know them.
namespace FieldType {
constexpr int Empty = 0;
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;  // date, time or date-time; the value's own type tells which
constexpr int Boolean = 11;
constexpr int TinyInt = 17;
constexpr int BigInt = 20;
constexpr int VarWChar = 202;      // text
constexpr int LongVarWChar = 203;  // long text (memo)
}  // namespace FieldType

// Cursor and lock numbers as the callers pass them.
namespace Cursor {
constexpr int ForwardOnly = 0;
constexpr int Keyset = 1;
constexpr int Dynamic = 2;
constexpr int Static = 3;
constexpr int ServerSide = 2;
constexpr int ClientSide = 3;
constexpr int ReadOnly = 1;
constexpr int Pessimistic = 2;
constexpr int Optimistic = 3;
constexpr int BatchOptimistic = 4;
}  // namespace Cursor

namespace EditMode {
constexpr int None = 0;
constexpr int InProgress = 1;
constexpr int Add = 2;
}  // namespace EditMode

struct FieldInfo {
    QString name;
    int type = FieldType::Empty;
    QString table;   // source table, empty for an expression
    QString column;  // source column
};

class Recordset {
public:
    Recordset();

    // Cursor settings (kept for the callers; the snapshot behaves the same).
    void setCursorType(int t);
    void setCursorLocation(int l);
    void setLockType(int l);
    int cursorType() const;
    int cursorLocation() const;
    int lockType() const;

    // Runs the query and takes its rows. Throws platform::Error.
    void open(const QString& sql, Connection& connection, const QVariantList& params = {});
    void close();
    bool isOpen() const;
    void requery();

    bool bof() const;
    bool eof() const;
    int recordCount() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    // Criteria "column op value": op one of = <> < > <= >= LIKE; value a number,
    // 'text' (LIKE with * or % wildcards) or #yyyy-mm-dd#. Searches from the
    // current row (skipping `skip` rows) forward; not found leaves the cursor at EOF.
    bool find(const QString& criteria, int skip = 0);

    void addNew();
    void update();
    // Saves an edit of the current row through the caller's statement, for a
    // table whose rows the layer cannot find again (a server table without a
    // key): `write` gets the edited columns with their values.
    using RowWriter = std::function<void(const QList<std::pair<QString, QVariant>>& columns)>;
    void updateWith(const RowWriter& write);
    void cancelUpdate();
    void deleteCurrent();
    int editMode() const;

    int bookmark() const;
    void setBookmark(int bookmark);
    // A second cursor over the same rows.
    Recordset clone() const;
    // Both cursors go over the same rows (one is a clone of the other, and
    // neither has been read again since).
    bool sameRows(const Recordset& other) const { return d_ == other.d_; }

    int fieldCount() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    FieldInfo fieldInfo(const QString& name) const;
    FieldInfo fieldInfo(int index) const;

    // Field values of the current row (name compared ignoring case).
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    QVariant operator[](const QString& name) const { return value(name); }
    // Starts an edit of the current row when none is in progress.
    void setValue(const QString& name, const QVariant& value);

    QString source() const;

private:
    struct Data;
    std::shared_ptr<Data> d_;
    int pos_ = 0;
    int editMode_ = EditMode::None;
    std::vector<QVariant> editBuffer_;
    std::vector<bool> dirty_;
    int cursorType_ = Cursor::ForwardOnly;
    int cursorLocation_ = Cursor::ServerSide;
    int lockType_ = Cursor::ReadOnly;

    void openOnServer(const QString& sql, Connection& connection, const QVariantList& params);
    // Makes `data` this cursor's rows, on the first row.
    void take(std::shared_ptr<Data> data, Connection& connection, const QString& sql, const QVariantList& params);
    void requireOpen() const;
    void requireCurrent() const;
    void skipDeleted(int step);
    int write(const QString& sql, const QVariantList& params);
    void insertRow();
    void updateRow();
    QString locateCurrent(QVariantList& params) const;
};

}  // namespace platform::db
