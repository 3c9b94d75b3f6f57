/*
 * Fills one grid with the shift's checks and a second with the lines of the check being opened,
 * and reprints a check's slip marked as a duplicate. The check number in the first grid's row
 * drives the other two queries, so Form_Load has to run before a row can be opened or printed.
 * Each query runs on the local connection, and each handler works inside an error trap under its
 * own place name.
 */
#include "cashdesk/sales.h"

#include "cashdesk/shift.h"
#include "sale/slips.h"
#include "core/errortrap.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/text/numfmt.h"
#include "platform/ui/dialogs.h"

namespace cashdesk {

using core::OpenStatic;
using platform::db::Recordset;
namespace ui = platform::ui;

namespace {

// The lines of one check, of every trading point: the check number is the parameter.
const QString kCheckLines = QStringLiteral(
    "from nakl_arh inner join list_arh on nakl_arh.nakl_number=list_arh.nakl_number "
    "where nakl_arh.nakl_number_master=?");

// A check's number as its queries take it; an empty one counts as 0.
QVariant checkKey(const QVariant& n) { return n.isNull() ? QVariant(0) : QVariant(n.toLongLong()); }

// Columns of a name looked up for the number in another column of the row.
std::function<QString(int, const Recordset&)> nameFetch(int nameColumn, const char* numberField, const char* place) {
    // The lambda keeps the two char pointers, not copies of the text, so they must outlive the
    // grid; the constructor passes string literals. The number is read from the row by field name,
    // whatever column shows it.
    return [nameColumn, numberField, place](int column, const Recordset& row) -> QString {
        if (column != nameColumn) return {};
        return core::Trap(QString::fromUtf8(place), QString(), [&] {
            return core::GetNameOfPoint(row.value(QLatin1String(numberField)).toInt());
        });
    };
}

}  // namespace

// The inner select sums a check's sales and finds the lowest document number, and the join fetches
// the time from that document. Documents 7 and 8 of check 5, with 100 and 50, give one row of 150
// with the time of 7. Documents of one check that differ in point2_number or date_utv give
// separate rows. The quoted names are the field names the grid is bound to.
Recordset OpenSalesData() {
    // One row per check; the time is that of the check's first document.
    return OpenStatic(
        QStringLiteral("select f.nakl_number_master as nakl_number_master, f.point2_number as point2_number, "
                       "f.date_utv as date_utv, g.total as \"Sum-sum_rozn\", f.nakl_time as \"First-nakl_time\" "
                       "from (select min(nakl_number) as first_number, sum(sum_rozn) as total from nakl_arh "
                       "group by nakl_number_master, point2_number, date_utv, nakl_type having nakl_type=0) as g "
                       "join nakl_arh as f on f.nakl_number = g.first_number "
                       "order by f.nakl_number_master, f.nakl_number"),
        core::LocalConnection());
}

// The sum is worked out per line in the query: 3 at 2.50 gives 7.50. The one parameter fills the
// question mark in kCheckLines.
Recordset OpenTovarData(const QVariant& checkNumber) {
    return OpenStatic(QStringLiteral("select list_arh.tovar_bar_code, list_arh.tovar_name, list_arh.kol, "
                                     "list_arh.cena_rozn, list_arh.point_number, "
                                     "list_arh.kol*list_arh.cena_rozn as summa ") +
                          kCheckLines,
                      core::LocalConnection(), {checkKey(checkNumber)});
}

Recordset OpenDuplicateSlipData(const QVariant& checkNumber) {
    return OpenStatic(QStringLiteral("select list_arh.list_number, nakl_arh.nakl_number, nakl_arh.date_utv, "
                                     "nakl_arh.osn, list_arh.tovar_name, list_arh.izmer_name, list_arh.kol, "
                                     "list_arh.cena_rozn as c_rozn, nakl_arh.user_number, nakl_arh.nakl_number_master ") +
                          kCheckLines + QStringLiteral(" order by list_arh.list_number"),
                      core::LocalConnection(), {checkKey(checkNumber)});
}

// Each list must stay in the order of SalesColumn or TovarColumn, because cells are read by those
// indexes. An empty field name marks a column as unbound, to be filled by the fetch set below.
ShiftChecks::ShiftChecks()
    : sales_(std::make_unique<RecordsetGrid>(std::vector<GridColumn>{
          {QStringLiteral("Номер накладной"), QStringLiteral("nakl_number_master"), GridFormat::General},
          {QStringLiteral("Дата"), QStringLiteral("date_utv"), GridFormat::Date},
          {QStringLiteral("Время"), QStringLiteral("First-nakl_time"), GridFormat::Time},
          {QStringLiteral("Сумма, грн"), QStringLiteral("Sum-sum_rozn"), GridFormat::Fixed},
          {QStringLiteral("point2_number"), QStringLiteral("point2_number"), GridFormat::General},
          {QStringLiteral("Клиент"), {}, GridFormat::General},
      })),
      tovar_(std::make_unique<RecordsetGrid>(std::vector<GridColumn>{
          {QStringLiteral("Штрих-код"), QStringLiteral("tovar_bar_code"), GridFormat::General},
          {QStringLiteral("Товар"), QStringLiteral("tovar_name"), GridFormat::General},
          {QStringLiteral("Кол-во"), QStringLiteral("kol"), GridFormat::Standard},
          {QStringLiteral("Цена"), QStringLiteral("cena_rozn"), GridFormat::Fixed},
          {QStringLiteral("Сумма"), QStringLiteral("summa"), GridFormat::Fixed},
          {QStringLiteral("point_number"), QStringLiteral("point_number"), GridFormat::General},
          {QStringLiteral("Торговая точка"), {}, GridFormat::General},
      })) {
    sales_->setUnboundFetch(nameFetch(SalesColumn::BuyerName, "point2_number", "frmSales: SalesList_UnboundColumnFetch "));
    tovar_->setUnboundFetch(nameFetch(TovarColumn::PointName, "point_number", "frmSales: TovarList_UnboundColumnFetch "));
}

void ShiftChecks::Form_Load() {
    core::TrapVoid(QStringLiteral("frmSales: Form_Load "), [&] {
        Recordset data = OpenSalesData();
        data.recordCount();  // a failed read fails here, in this routine
        sales_->setDataSource(data);
    });
}

void ShiftChecks::SalesList_BeforeOpen(int row) {
    core::TrapVoid(QStringLiteral("frmSales: SalesList_BeforeOpen "), [&] {
        Recordset lines = OpenTovarData(sales_->value(row, SalesColumn::Number));
        // The count forces the read before the swap, so a failed read leaves the earlier lines in
        // place.
        lines.recordCount();
        tovar_->setDataSource(lines);
    });
}

bool ShiftChecks::canPrint(int row) const {
    // The range is tested first, so the grid is not asked for a row it lacks. A Null number is
    // refused here because checkKey would turn it into check 0.
    return row >= 0 && row < sales_->rowCount() && !sales_->value(row, SalesColumn::Number).isNull();
}

void ShiftChecks::cmdPrint_Click(int row) {
    core::TrapVoid(QStringLiteral("frmSales: cmdPrint_Click "), [&] {
        if (!canPrint(row)) return;
        const QVariant number = sales_->value(row, SalesColumn::Number);
        Recordset data = OpenDuplicateSlipData(number);
        // With slips switched off the user gets a message, and neither a slip nor a journal line
        // follows.
        if (!core::print_slips()) {
            ui::msgBox(QStringLiteral("Печать чеков отключена. Активируйте эту функцию в настройках приложения."),
                       ui::Buttons::OK, ui::Icon::Information);
            return;
        }
        if (auto slip = sale::CreateSlipLayout(core::SlipWidth())) {
            // Connection, records, duplicate mark and margin must be in place before ReportPrint,
            // which takes the layout over.
            platform::report::ReportBindConnection(*slip, core::LocalConnection());
            platform::report::ReportSetRecordset(*slip, data);
            sale::MarkAsDuplicate(*slip);
            platform::report::ReportSetLeftMargin(*slip, float(core::LeftMargin()));
            platform::report::ReportPrint(std::move(slip));
        }
        // The number goes in as the client argument and the sum as the barcode argument, since
        // WriteCashJournal takes them by position.
        WriteCashJournal(QStringLiteral("Печать дубликата чека"), QStringLiteral("Чек № ") + number.toString(),
                         QStringLiteral("Сумма чека: ") +
                             platform::text::generalCents(sales_->value(row, SalesColumn::Sum).toDouble()));
    });
}

}  // namespace cashdesk
