/*
 * Keeps the open order in step between the header row in `nakl`, the lines in `list` and what the
 * screen shows of them. A change goes to the database first, and the grid and the total are then
 * rebuilt from `list`. AddDish, AddTovarToList and RefreshOrder show a caught error in a box,
 * while the workers behind them and startNewOrder throw. NaklData has to be open before the header
 * is changed through it.
 */
#include "restaurant/order.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/error.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "restaurant/colours.h"

#include <cmath>

namespace restaurant {

namespace text = platform::text;
using core::NullToDefault;
using platform::ui::msgBox;

namespace {

qint32 whole(double x) { return static_cast<qint32>(text::toWhole(x)); }

void showError(const std::exception& e) { core::ShowError(core::asError(e)); }
QString description(const std::exception& e) { return core::asError(e).description(); }

// The blanks move the word to the right: FormatOrderGrid sets column 0 of every row to left
// alignment after refreshOrder has filled it.
const QString PriceLabel = QString(37, u' ') + QStringLiteral("цена:");

}  // namespace

QString totalLabelText(double total) { return text::format(total, QStringLiteral("#,##0.00")); }

Restouran::Restouran() : orderGrid(32, 3) {}

void Restouran::setTotalText(const QString& t) {
    totalText_ = t;
    if (onTotalText) onTotalText(t);
}

void Restouran::OpenNaklData() {
    NaklData = core::OpenStatic(QStringLiteral("select * from nakl"), core::LocalConnection());
    if (!NaklData.eof()) NaklData.moveLast();  // a read that failed throws here
}

// Runs inside the catch blocks of CreateNewGIN2 and PostCheck, so it must not throw over the error
// they are about to report.
void Restouran::reloadHeader() {
    try {
        OpenNaklData();
    } catch (const std::exception&) {
        // the caller shows its own error; the next use of NaklData fails visibly
    }
}

// The members change only after the commit, so a failure before it leaves NaklData and OrderTotal
// as they were. When this is a savepoint inside PostCheck, the outer transaction can still fail
// afterwards; PostCheck then puts both back itself. The grid and the total label are not touched
// here, so they show the old order until RefreshOrder runs.
void Restouran::startNewOrder() {
    auto& local = core::LocalConnection();
    const QDate today = platform::ui::clock().today();
    // Read so that a failure stops the new order instead of giving 0.
    int point2 = 0;
    int articl = 0;
    {
        Recordset s = core::OpenStatic(QStringLiteral("select point2_number, articl_number from settings"), local);
        if (!s.eof()) {
            point2 = NullToDefault(s.value(QStringLiteral("point2_number")), 0).toInt();
            articl = NullToDefault(s.value(QStringLiteral("articl_number")), 0).toInt();
        }
    }
    platform::db::Transaction tx(local);
    local.execute(QStringLiteral("delete from nakl"));
    local.execute(QStringLiteral("delete from list"));
    Recordset header = core::OpenStatic(QStringLiteral("select * from nakl"), local);
    header.addNew();
    header.setValue(QStringLiteral("point1_number"), 0);
    header.setValue(QStringLiteral("point2_number"), point2);
    header.setValue(QStringLiteral("date_utv"), today);
    header.setValue(QStringLiteral("date_nakl"), today);
    header.setValue(QStringLiteral("articl_number"), articl);
    header.setValue(QStringLiteral("user_number"), core::form1State().UserNumber);
    header.setValue(QStringLiteral("sum_rozn"), 0);
    header.update();
    tx.commit();
    NaklData = std::move(header);
    OrderTotal = 0;
}

bool Restouran::CreateNewGIN2() {
    try {
        startNewOrder();
        return true;
    } catch (const std::exception& e) {
        reloadHeader();
        lastError = description(e);
        msgBox(QStringLiteral("CreateNewGIN2\n") + lastError);
    }
    return false;
}

// True means the line was stored, not that the grid shows it: RefreshOrder catches its own errors.
// A text whose number comes to 0 is refused with a box by addTovarToList, and the 0 it returns
// ends the call before the refresh.
bool Restouran::AddDish(qint32 tovarNumber, const QString& personsText) {
    try {
        const qint32 quantity = whole(text::leadingNumber(personsText));
        if (AddTovarToList(tovarNumber, quantity) == 0) return false;
        RefreshOrder();
        return true;
    } catch (const std::exception& e) {
        showError(e);
    }
    return false;
}

qint32 Restouran::AddTovarToList(qint32 tovarNumber, qint32 quantity) {
    try {
        return addTovarToList(tovarNumber, quantity);
    } catch (const std::exception& e) {
        showError(e);
    }
    return 0;
}

qint32 Restouran::addTovarToList(qint32 tovarNumber, qint32 quantity) {
    if (quantity <= 0) {
        msgBox(QStringLiteral("Неверно задано количество товара"));
        return 0;
    }
    auto& local = core::LocalConnection();
    Recordset points = core::OpenStatic(QStringLiteral("select * from point_access"), local);
    if (points.eof()) {
        msgBox(QStringLiteral("Не заполнен список доступных точек"));
        return 0;
    }
    // One placeholder for each point, with the dish number first in the parameters because its ?
    // comes first in the statement: two points give in (?,?) and three parameters.
    QStringList marks;
    QVariantList params{tovarNumber};
    for (; !points.eof(); points.moveNext()) {
        marks << QStringLiteral("?");
        params << points.value(QStringLiteral("point_number"));
    }
    ReestrData = core::OpenStatic(
        QStringLiteral("select reestr.reestr_number, reestr.point_number, reestr.tovar_number, tovar.tovar_name, "
                       "reestr.kol, reestr.cena_rozn, izmer.izmer_name, izmer.izmer_number "
                       "from (izmer inner join tovar on izmer.izmer_number=tovar.izmer_number) "
                       "inner join reestr on tovar.tovar_number=reestr.tovar_number "
                       "where reestr.tovar_number=? and reestr.point_number in (") +
            marks.join(u',') + QStringLiteral(") order by reestr.tovar_number, reestr.kol desc"),
        core::MainConnection(), params);
    if (ReestrData.eof()) {
        const QString message = QStringLiteral("Товар с кодом ") + u' ' + QString::number(tovarNumber) +
                                QStringLiteral(" не найден на данной торговой точке.");
        while (platform::ui::msgBox(message, platform::ui::Buttons::OKCancel, platform::ui::Icon::Critical, {}, 2) ==
               platform::ui::Answer::Cancel) {
        }
        ReestrData.close();
        return 0;
    }
    // The rows are sorted by kol downwards, so the current row is the batch with the largest kol.
    // The order line is looked up by this batch, not by the dish, so the same dish from another
    // batch gets a line of its own.
    const QVariant reestr = ReestrData.value(QStringLiteral("reestr_number"));
    Recordset line = core::OpenStatic(QStringLiteral("select * from list where reestr_number=?"), local, {reestr});
    qint32 listNumber = 0;
    if (line.eof()) {
        line.addNew();
        line.setValue(QStringLiteral("tovar_bar_code"), QString(""));
        line.setValue(QStringLiteral("tovar_name"), ReestrData.value(QStringLiteral("tovar_name")));
        line.setValue(QStringLiteral("izmer_name"), ReestrData.value(QStringLiteral("izmer_name")));
        line.setValue(QStringLiteral("kol"), quantity);
        line.setValue(QStringLiteral("cena_rozn"), ReestrData.value(QStringLiteral("cena_rozn")));
        line.setValue(QStringLiteral("reestr_number"), reestr);
        line.setValue(QStringLiteral("tovar_code_number"), 0);
        line.setValue(QStringLiteral("point_number"), ReestrData.value(QStringLiteral("point_number")));
        line.update();
        listNumber = line.value(QStringLiteral("list_number")).toInt();
    } else {
        // The quantity replaces the stored one: 2 and then 3 of the same batch leave 3, not 5.
        // Name and price stay as they were when the line was added.
        line.setValue(QStringLiteral("kol"), quantity);
        line.update();
        listNumber = line.value(QStringLiteral("list_number")).toInt();
    }
    line.close();
    return listNumber;
}

void Restouran::RefreshOrder() {
    try {
        refreshOrder();
    } catch (const std::exception& e) {
        showError(e);
    }
}

void Restouran::refreshOrder() {
    const int n = orderGrid.rowCount();
    orderGrid.clear();
    orderGrid.setRows(n);
    Recordset rs = core::OpenStatic(QStringLiteral("select * from list order by list_number"), core::LocalConnection());
    // Every line is read before the grid changes, so a failed read leaves it whole.
    struct Line {
        double kol, cena;
        QString name;
        QVariant key;
    };
    std::vector<Line> lines;
    for (; !rs.eof(); rs.moveNext())
        lines.push_back({NullToDefault(rs.value(QStringLiteral("kol")), 0).toDouble(),
                         NullToDefault(rs.value(QStringLiteral("cena_rozn")), 0).toDouble(),
                         NullToDefault(rs.value(QStringLiteral("tovar_name")), QString()).toString(),
                         rs.value(QStringLiteral("list_number"))});
    rs.close();
    const int m = static_cast<int>(lines.size());
    // Each order line takes two rows, and with lines present the grid has at least 32: 16 lines
    // need 32 rows, 17 get 34.
    if (m > 0) orderGrid.setRows(m > 16 ? 2 * m : 32);  // an empty order keeps the rows it had
    // An order without lines totals 0.
    OrderTotal = 0;
    for (int k = 0; k < m; ++k) {
        const Line& l = lines[static_cast<size_t>(k)];
        // One text over columns 0 and 1, shown merged.
        const QString lineText = text::general(l.kol) + TimesSign + l.name;
        orderGrid.setText(2 * k, 0, lineText);
        orderGrid.setText(2 * k, 1, lineText);
        orderGrid.setSpan(2 * k, 0, 1, 2);
        auto& label = orderGrid.cell(2 * k + 1, 0);
        label.text = PriceLabel;
        label.alignment = Qt::AlignRight | Qt::AlignVCenter;
        auto& price = orderGrid.cell(2 * k + 1, 1);
        price.text = text::format(l.cena, QStringLiteral("#,##0.00")) + QStringLiteral(" грн.");
        price.alignment = Qt::AlignRight | Qt::AlignVCenter;
        // The line's list_number goes on the second row of the pair; FormatOrderGrid gives this
        // column width 0, so it is kept but not seen.
        orderGrid.setText(2 * k + 1, 2, l.key.toString());
        // Summed unrounded, with a null quantity or price counted as 0; 2 at 12.50 and 1 at 30
        // give 55. Only the label's text is formatted to two decimals.
        OrderTotal += l.kol * l.cena;
    }
    setTotalText(totalLabelText(OrderTotal));
    FormatOrderGrid();
}

void Restouran::FormatOrderGrid() {
    OrderRows = orderGrid.rowCount();
    const int R = OrderRows;
    const qint32 h = whole(static_cast<float>(gridSize.height) / 32.0f);
    const qint32 stripe = EvenRowColor();
    const qint32 window = systemColour(SystemColour::Window);
    RowHeightSlack = 0;
    // Stripes follow order lines, not rows: rows 0 and 1 share the stripe colour, rows 2 and 3 the
    // window colour. The r < R test matters for an odd row count.
    for (int j = 0; j <= whole(R / 2.0 - 1); ++j)
        for (int r = 2 * j; r <= 2 * j + 1 && r < R; ++r)
            for (int c = 0; c <= 1; ++c) orderGrid.cell(r, c).background = j % 2 == 0 ? stripe : window;
    // The grid keeps heights in whole pixels: what it gives back may differ.
    const int readBack = platform::ui::pixelsToTwips(platform::ui::twipsToPixels(h));
    for (int r = 0; r < R; ++r) {
        orderGrid.setRowHeight(r, h);
        orderGrid.cell(r, 0).alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // Adds up the twips by which each row differs after pixel rounding. If 320 came back as
        // 315, 32 rows would give 160, and the two rows picked below would each grow by 80.
        RowHeightSlack += std::abs(readBack - h);
    }
    if (R > 32) {
        // More than 16 lines: the view starts near the end. With 34 rows the top row is 3, and
        // rows 3 to 33 reach down to the last line.
        orderGrid.setTopRow(R - 31);
        orderGrid.setVerticalScrollBar(true);
    } else {
        if (R < 32) orderGrid.setRows(32);
        orderGrid.setTopRow(0);
        orderGrid.setVerticalScrollBar(false);
    }
    orderGrid.setColumnWidth(0, whole(gridSize.width * 0.65));
    orderGrid.setColumnWidth(1, whole(gridSize.width * 0.35));
    orderGrid.setColumnWidth(2, 0);
    const int t = orderGrid.topRow();
    for (int r : {t, t + 2})
        if (r < orderGrid.rowCount()) orderGrid.setRowHeight(r, whole(RowHeightSlack / 2 + orderGrid.rowHeight(r)));
    if (orderGrid.rowCount() > 0) orderGrid.cell(0, 0).alignment = Qt::AlignLeft | Qt::AlignBottom;
    orderGrid.publish();
}

// Writes to the current row of NaklData, so the header must be open. The mark has to be stored
// before PostCheck, which reads it from this recordset.
void Restouran::MarkFiscal(bool fiscal) {
    NaklData.setValue(QStringLiteral("fiscal_document"), fiscal);
    NaklData.update();
}

}  // namespace restaurant
