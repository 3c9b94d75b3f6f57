/*
 * Books the open order: for each accessible point that has lines it writes an exchange file, an
 * archive row in `nakl_arh` and an addition to the point's sums in `point_access`, and stages a
 * receipt where the mark is fiscal. The database changes and the start of the next order share one
 * transaction; the files get their final names only after it has committed. A posting record
 * written beforehand lists those files, so that an interrupted run can be resumed. StartOrder and
 * HandOverWaiting first try that resume, then open a new order or pass on the receipts still
 * queued.
 */
#include "platform/text/textfile.h"
#include "restaurant/posting.h"

#include "sale/grrfile.h"
#include "sale/slips.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/error.h"
#include "platform/report/report.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "sale/inchk.h"
#include "restaurant/order.h"
#include "sale/postingrecord.h"
#include "sale/resume.h"

#include <QDir>
#include <optional>

namespace restaurant {

using core::NullToDefault;
using sale::InChkItem;
using sale::InChkLines;
using sale::InChkQueue;
using platform::db::Recordset;
using platform::ui::msgBox;

namespace {

QString description(const std::exception& e) { return core::asError(e).description(); }

// startNewOrder leaves fiscal_document unset, so a missing or null mark has to count as not
// fiscal.
bool isFiscal(const QVariant& mark) { return mark.isValid() && !mark.isNull() && mark.toBool(); }

// The settings the posting needs, read so that a failure stops it.
struct PostingSettings {
    bool hasRow = false;
    int nextDocNumber = 0;
    bool printSlips = false;
    int slipWidth = 0;
    QString fiscalFolder = QString(QDir::separator());
    bool fiscalFolderSet = false;
};

PostingSettings readSettings() {
    PostingSettings s;
    Recordset rs = core::OpenStatic(QStringLiteral("select * from settings"), core::LocalConnection());
    if (rs.eof()) return s;
    s.hasRow = true;
    s.nextDocNumber = NullToDefault(rs.value(QStringLiteral("next_doc_number")), 0).toInt();
    s.printSlips = NullToDefault(rs.value(QStringLiteral("print_slips")), false).toBool();
    s.slipWidth = NullToDefault(rs.value(QStringLiteral("slip_width")), 0).toInt();
    QString folder = NullToDefault(rs.value(QStringLiteral("path_to_fiscal_printer")), QString()).toString();
    // Taken before the separator is appended, because an empty setting then becomes a bare
    // separator and no longer shows that nothing was set.
    s.fiscalFolderSet = !folder.trimmed().isEmpty();
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    s.fiscalFolder = folder;
    return s;
}

struct PointLines {
    Recordset point;  // positioned on the point's row
    Recordset lines;
    QVariant fiscalMark;
};

void showHandOver(const InChkQueue::Outcome& out) {
    if (out.failure) msgBox(*out.failure);
}

}  // namespace

// True means the order is booked; a file that could not be renamed, a hand-over that failed or a
// slip that did not print is shown in a box and does not change that. False means nothing was
// booked and the order is still open with its old total.
bool PostCheck(Restouran& order) {
    sale::PostingScope running;
    auto& local = core::LocalConnection();
    const double totalBefore = order.OrderTotal;
    std::vector<sale::GrrWriter> files;
    std::vector<QString> staged;
    sale::PostingRecord record;
    bool recorded = false;
    std::optional<platform::report::Document> slip;
    QString slipError;
    PostingSettings settings;
    try {
        settings = readSettings();
        // A reference to the order's own recordset, which startNewOrder replaces: nothing may read
        // the old header's values through it after that call.
        const Recordset& header = order.NaklData;
        Recordset points = core::OpenStatic(QStringLiteral("select * from point_access"), local);
        std::vector<PointLines> work;
        for (; !points.eof(); points.moveNext()) {
            const int number = NullToDefault(points.value(QStringLiteral("point_number")), 0).toInt();
            Recordset lines = core::OpenStatic(
                QStringLiteral("select * from list where point_number=? order by list_number"), local, {number});
            if (lines.eof()) continue;
            // The clone keeps its own position, so the entry still stands on this point when the
            // loop moves points on.
            Recordset here = points.clone();
            here.setBookmark(points.bookmark());
            work.push_back({std::move(here), std::move(lines), sale::GrrFiscalMark(header, points)});
        }
        // A fiscal receipt with nowhere to go is refused before anything is booked.
        for (const PointLines& p : work)
            if (isFiscal(p.fiscalMark) && !core::FolderSettingExists(settings.fiscalFolder)) {
                msgBox((settings.fiscalFolderSet
                            ? QStringLiteral("Папка фискальной программы не существует: ") + settings.fiscalFolder
                            : QStringLiteral("Папка фискальной программы не задана в настройках рабочего места "
                                             "(path_to_fiscal_printer).")) +
                       QStringLiteral("\nФискальный чек не проведён."));
                return false;
            }

        // The record names every file before the first is written.
        InChkQueue queue(core::programFolder());
        record.id = sale::NewPostingId();
        record.front = QStringLiteral("restaurant");
        record.check = NullToDefault(header.value(QStringLiteral("nakl_number")), 0).toLongLong();
        record.fiscal = isFiscal(header.value(QStringLiteral("fiscal_document")));
        record.cashier = core::form1State().UserNumber;
        const QString outputFolder = core::PathToOutput();
        for (const PointLines& p : work) {
            const int number = NullToDefault(p.point.value(QStringLiteral("point_number")), 0).toInt();
            record.files << sale::GrrBaseName(header, p.point, outputFolder);
            if (isFiscal(p.fiscalMark)) record.handovers << queue.stagedPath(record.id, number);
        }
        // An order without lines has no files to track, so no record is written; the transaction
        // below still runs and replaces it with a new order.
        if (!work.empty()) {
            sale::WriteRecord(record);
            recorded = true;
        }
        platform::db::Transaction tx(local);
        Recordset docs = core::OpenStatic(QStringLiteral("select * from nakl_arh where nakl_number=0"), local);
        // Holds the last number used: starting at 41, two fiscal points get 42 and 43, and 43 is
        // stored. The update runs in the transaction, so a rollback gives the numbers back.
        // Without a settings row counting starts from 0 and is not stored.
        int counter = settings.nextDocNumber;
        for (PointLines& p : work) {
            const int number = NullToDefault(p.point.value(QStringLiteral("point_number")), 0).toInt();
            // The writer is in the vector before its first line is written, so the catch block can
            // abandon a half-written file. The reference below is taken anew in each pass because
            // push_back may move the elements.
            files.push_back(sale::BeginGrrFile(header, p.point));
            sale::GrrWriter& grr = files.back();
            const bool fiscal = isFiscal(p.fiscalMark);
            const double sum = core::ListSum(core::LocalConnection(), number);
            std::vector<InChkItem> items;
            for (p.lines.moveFirst(); !p.lines.eof(); p.lines.moveNext()) {
                sale::WriteGrrLine(grr, p.lines);
                if (fiscal)
                    items.push_back({NullToDefault(p.lines.value(QStringLiteral("reestr_number")), 0).toInt(),
                                     NullToDefault(p.lines.value(QStringLiteral("tovar_name")), QString()).toString(),
                                     NullToDefault(p.lines.value(QStringLiteral("izmer_name")), QString()).toString(),
                                     NullToDefault(p.lines.value(QStringLiteral("kol")), 0).toDouble(),
                                     NullToDefault(p.lines.value(QStringLiteral("cena_rozn")), 0).toDouble()});
            }
            sale::CloseGrrFile(grr);

            docs.addNew();
            docs.setValue(QStringLiteral("point1_number"), p.point.value(QStringLiteral("point_number")));
            docs.setValue(QStringLiteral("point2_number"), header.value(QStringLiteral("point2_number")));
            docs.setValue(QStringLiteral("date_utv"), header.value(QStringLiteral("date_utv")));
            docs.setValue(QStringLiteral("date_nakl"), header.value(QStringLiteral("date_utv")));
            docs.setValue(QStringLiteral("osn"), QStringLiteral(" "));
            docs.setValue(QStringLiteral("articl_number"), header.value(QStringLiteral("articl_number")));
            docs.setValue(QStringLiteral("sum_rozn"), sum);
            docs.setValue(QStringLiteral("user_number"), header.value(QStringLiteral("user_number")));
            docs.setValue(QStringLiteral("fiscal_document"), p.fiscalMark);
            const QTime now = platform::ui::clock().time();
            docs.setValue(QStringLiteral("nakl_time"), QTime(now.hour(), now.minute(), now.second()));
            docs.setValue(QStringLiteral("nakl_type"), 0);
            docs.setValue(QStringLiteral("discount_percent"),
                          core::ReadDiscountPercent(NullToDefault(header.value(QStringLiteral("point2_number")), 0).toInt()));
            docs.update();
            if (fiscal) {
                ++counter;
                if (settings.hasRow)
                    local.execute(QStringLiteral("update settings set next_doc_number=?"), {counter});
                // Built from the same id and point number as the path in the record. The receipt
                // is only staged here; it is published after the commit, so a rollback can still
                // remove it.
                staged.push_back(queue.stagedPath(record.id, number));
                InChkQueue::stage(staged.back(),
                                  InChkLines(NullToDefault(header.value(QStringLiteral("user_number")), 0).toInt(),
                                             counter, items, sum, platform::ui::clock().now()));
            }

            // A column name cannot be bound as a parameter, so one of two fixed names is put in
            // for both %1 marks. The coalesce makes a null total start at 0.
            const QString desk = fiscal ? QStringLiteral("rest_kassa_fiscal") : QStringLiteral("rest_kassa");
            local.execute(QStringLiteral("update point_access set %1=coalesce(%1,0)+? where point_number=?").arg(desk),
                          {sum, number});
        }

        // The slip is laid out while `nakl` and `list` still hold the order.
        if (settings.printSlips) {
            if (std::unique_ptr<sale::SlipLayout> layout = sale::CreateSlipLayout(settings.slipWidth)) {
                try {
                    platform::report::ReportBindConnection(*layout, local);
                    slip = platform::report::ReportRun(*layout);
                } catch (const std::exception& e) {
                    // Kept and shown at the end: a slip that cannot be laid out must not roll back
                    // the booking.
                    slipError = description(e);
                }
            }
        }
        // Inside the open transaction, so the archive rows and the emptying of `nakl` and `list`
        // take effect together: an order is either still open or archived, not both.
        order.startNewOrder();
        tx.commit();
    } catch (const std::exception& e) {
        // The transaction object belongs to the try block, so it is already gone when this handler
        // runs, and reloadHeader reads the rows as they were before the posting.
        for (sale::GrrWriter& w : files) sale::AbandonGrrFile(w);
        // Nothing of it left the process: what it wrote goes with its record.
        if (recorded) {
            sale::RemoveStaged(record);
            try {
                sale::CloseRecord();
            } catch (const std::exception&) {
            }
        }
        order.reloadHeader();
        // startNewOrder may already have set the total to 0 when the outer commit failed.
        order.OrderTotal = totalBefore;
        msgBox(description(e));
        return false;
    }

    // Committed: the files get their names, and what cannot is shown with its
    // place; the record stays until all have, and the timer names the rest.
    bool complete = true;
    for (sale::GrrWriter& w : files) {
        try {
            platform::text::commitTemp(w.tmpPath(), w.finalPath());
        } catch (const std::exception& e) {
            complete = false;
            msgBox(QStringLiteral("Файл обмена не получил своего имени, он остался в файле ") + w.tmpPath() +
                   QStringLiteral("\n") + description(e));
        }
    }
    InChkQueue queue(core::programFolder());
    for (const QString& s : staged) {
        try {
            queue.publish(s);
        } catch (const std::exception& e) {
            complete = false;
            msgBox(QStringLiteral("Чек для фискальной программы не поставлен в очередь, он остался в файле ") + s +
                   QStringLiteral("\n") + description(e));
        }
    }
    if (recorded && complete) {
        try {
            sale::CloseRecord();
        } catch (const std::exception&) {
            // the next resume finds every file named and closes it
        }
    }
    // Runs for a plain check too when earlier receipts are still waiting in the queue.
    if (!staged.empty() || !queue.waiting().isEmpty()) showHandOver(queue.handOver(settings.fiscalFolder));

    // The slip exists only if its layout succeeded, so a printing error cannot overwrite a layout
    // error.
    if (slip) {
        try {
            platform::report::PrintDocument(*slip);
        } catch (const std::exception& e) {
            slipError = description(e);
        }
    }
    if (!slipError.isEmpty()) msgBox(slipError);
    return true;
}

// True lets the caller go on; false means the record had to stay or the resume threw. StartOrder
// stops on false, HandOverWaiting goes on regardless.
bool ResumePending() {
    if (sale::PostingRuns()) return true;  // a box of the posting let the timer run
    try {
        return sale::ResumePosting(core::LocalConnection(), {}) != sale::Resumed::Kept;
    } catch (const std::exception&) {
        return false;
    }
}

bool StartOrder(Restouran& order) {
    // Opened before the resume, so that a refusal leaves the order with its header and can name
    // its number; an error here goes to the caller.
    order.OpenNaklData();
    // The order of a posting that could not be finished is not thrown away.
    if (!ResumePending()) {
        order.lastError = QStringLiteral("Не удалось завершить прерванное проведение заказа № ") +
                          NullToDefault(order.NaklData.value(QStringLiteral("nakl_number")), 0).toString() +
                          QStringLiteral(" (") + sale::RecordPath() + QStringLiteral("); заказ оставлен открытым.");
        return false;
    }
    return order.CreateNewGIN2();
}

// True when nothing waits, when the folder does not exist and the receipts stay queued, or when
// the hand-over went through. A failed hand-over shows no box here and gives only false.
bool HandOverWaiting() {
    try {
        ResumePending();
        InChkQueue queue(core::programFolder());
        if (queue.waiting().isEmpty()) return true;
        const QString folder = readSettings().fiscalFolder;
        if (!core::FolderSettingExists(folder)) return true;
        return !queue.handOver(folder).failure.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace restaurant
