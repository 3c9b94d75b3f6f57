// A slip printed through real CUPS queues: a print server of the test's own
// (cupsd on a socket in a temporary folder, a backend that writes each job
// to a file), with a driver that takes custom sizes, one that lists only an
// 80 mm roll, a raw queue and a queue that refuses jobs. The page size of
// what each queue wrote is read back.
#include "sale/slips.h"
#include "core/program.h"
#include "fixtures/slip_shop.h"
#include "platform/report/report.h"
#include "support/pdf_probe.h"
#include "support/scripted_dialogs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace platform::report;
using namespace testsupport;

namespace {

constexpr const char* kPpdHead = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SLIP.PPD"
*Manufacturer: "Test"
*Product: "(Slip printer)"
*ModelName: "Slip printer"
*ShortNickName: "Slip printer"
*NickName: "Slip printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: RP80x297
*PageSize RP80x297/Roll 80 x 297 mm: "<</PageSize[227 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: RP80x297
*PageRegion RP80x297/Roll 80 x 297 mm: "<</PageSize[227 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: RP80x297
*ImageableArea RP80x297/Roll 80 x 297 mm: "0 0 227 842"
*DefaultPaperDimension: RP80x297
*PaperDimension RP80x297/Roll 80 x 297 mm: "227 842"
*HWMargins: 0 0 0 0
)ppd";

// Any length of the 80 mm roll, as a receipt printer's driver may offer.
constexpr const char* kCustomSizes = R"ppd(*MaxMediaWidth: "227"
*MaxMediaHeight: "14400"
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 36 227
*ParamCustomPageSize Height: 2 points 36 14400
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
)ppd";

// Writes the job to the file its device URI names, whole or not at all.
constexpr const char* kBackend = R"ppd(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct slipfile "Unknown" "Slip to file"'; exit 0; }
out="${DEVICE_URI#slipfile:}"
if [ $# -ge 6 ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi && mv "$out.part" "$out"
)ppd";

QString tool(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// cupsd listening only on a socket in its own temporary folder; stopped
// (by its process id) when this goes.
class PrintServer {
public:
    ~PrintServer() { stop(); }

    // Empty when it runs, else why it could not be started.
    QString start() {
        if (!dir_.isValid()) return "no temporary folder";
        if (socket().toLocal8Bit().size() > 100) return "the temporary folder's path is too long for a socket";
        for (const char* name : {"cupsd", "lpadmin", "cupsreject", "lp", "lpstat", "pdfinfo", "pdftotext"})
            if (tool(name).isEmpty())
                return QString("%1 is not installed (scripts/install-deps.sh installs it)").arg(name);
        const QString serverBin = "/usr/lib/cups";
        if (!QFileInfo::exists(serverBin + "/filter/pdftopdf") || !QFileInfo::exists(serverBin + "/daemon"))
            return "CUPS filters not installed in " + serverBin;
        // Filters run as the server's own user when it runs as root.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
        QDir d(dir_.path());
        if (!d.mkpath("bin/backend") || !d.mkpath("out") || !d.mkpath("spool") || !d.mkpath("tmp") ||
            !d.mkpath("cache") || !d.mkpath("state") ||
            !QFile::link(serverBin + "/filter", path("bin/filter")) ||
            !QFile::link(serverBin + "/daemon", path("bin/daemon")) ||
            !writeFile(path("bin/backend/slipfile"), kBackend) ||
            !QFile::setPermissions(path("bin/backend/slipfile"),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return "cannot lay out the server's folder " + dir_.path();
        const QString files = QString("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                      "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/error_log\n"
                                      "AccessLog %1/access_log\nPageLog %1/page_log\nPrintcap %1/printcap\n")
                                  .arg(dir_.path());
        const QString conf = QString("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                     "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                     "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     "  </Limit>\n</Policy>\n")
                                 .arg(socket());
        if (!writeFile(path("cups-files.conf"), files.toUtf8()) || !writeFile(path("cupsd.conf"), conf.toUtf8()))
            return "cannot write the server's configuration";

        // The client side (Qt's print support through libcups, lp) talks only
        // to this server, with no options of the machine or the user.
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        qputenv("CUPS_SERVERROOT", dir_.path().toLocal8Bit());
        qputenv("HOME", dir_.path().toLocal8Bit());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");

        cupsd_ = std::make_unique<QProcess>();
        cupsd_->setProcessChannelMode(QProcess::MergedChannels);
        cupsd_->start(tool("cupsd"), {"-f", "-c", path("cupsd.conf"), "-s", path("cups-files.conf")});
        if (!cupsd_->waitForStarted()) return "cupsd cannot be started: " + cupsd_->errorString();
        for (QDeadlineTimer t(10000); !t.hasExpired(); QThread::msleep(100)) {
            if (cupsd_->state() != QProcess::Running)
                return "cupsd stopped at once: " + QString::fromLocal8Bit(cupsd_->readAll()) + log();
            if (run("lpstat", {"-r"}).contains("scheduler is running")) return {};
        }
        return "cupsd did not answer on " + socket() + ": " + QString::fromLocal8Bit(cupsd_->readAll()) + log();
    }

    void stop() {
        if (!cupsd_ || cupsd_->state() == QProcess::NotRunning) return;
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(10000)) {
            cupsd_->kill();
            cupsd_->waitForFinished();
        }
    }

    // A queue writing to out/<name>.pdf; an empty driver makes it raw.
    void addQueue(const QString& name, const QByteArray& ppd) {
        QStringList args{"-p", name, "-E", "-v", "slipfile:" + output(name)};
        if (!ppd.isEmpty()) {
            ASSERT_TRUE(writeFile(path(name + ".ppd"), ppd));
            args << "-P" << path(name + ".ppd");
        }
        run("lpadmin", args, true);
    }
    // The queue the next print goes to, its earlier output cleared.
    void setDefault(const QString& name) {
        QFile::remove(output(name));
        run("lpadmin", {"-d", name}, true);
    }

    QString output(const QString& queue) const { return path("out/" + queue + ".pdf"); }
    // Waits until the queue's backend has written its job.
    bool waitForOutput(const QString& queue) const {
        for (QDeadlineTimer t(30000); !t.hasExpired(); QThread::msleep(100))
            if (QFileInfo::exists(output(queue))) return true;
        ADD_FAILURE() << "no job came out of " << queue.toStdString() << log().toStdString();
        return false;
    }
    QString jobs(const QString& queue) const { return run("lpstat", {"-W", "all", "-o", queue}).trimmed(); }

    // Runs a CUPS client program; with `must`, a failure fails the test.
    QString run(const QString& program, const QStringList& args, bool must = false) const {
        QProcess p;
        p.start(tool(program), args);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (must && !ok)
            ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                          << p.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

private:
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QString socket() const { return path("cups.sock"); }
    QString log() const {
        QFile f(path("error_log"));
        return f.open(QIODevice::ReadOnly) ? "\n" + QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

    QTemporaryDir dir_{QDir::tempPath() + "/cups-XXXXXX"};
    std::unique_ptr<QProcess> cupsd_;
};

class CupsPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new PrintServer;
        why = new QString(server->start());
        if (!why->isEmpty()) return;
        const QByteArray roll = kPpdHead;
        const QByteArray custom = roll + kCustomSizes;
        server->addQueue("slip_custom", custom);
        server->addQueue("slip_roll", roll);
        server->addQueue("slip_raw", {});
        server->addQueue("slip_refusing", custom);
        server->run("cupsreject", {"slip_refusing"}, true);
    }
    static void TearDownTestSuite() {
        delete server;
        delete why;
        server = nullptr;
        why = nullptr;
    }
    void SetUp() override {
        if (!why->isEmpty()) GTEST_SKIP() << "no print server of the test's own: " << why->toStdString();
        for (const char* name : {"Хлеб ржаной", "Молоко", "Сыр", "Чай"}) shop.addLine(name, 1, 10);
    }

    // The 80 mm slip of four lines, printed as the posting prints it.
    static void printSlip() {
        auto slip = sale::CreateSlipLayout(2);
        ReportBindConnection(*slip, core::LocalConnection());
        ReportSetLeftMargin(*slip, 0);
        ReportPrint(std::move(slip));
    }

    static PrintServer* server;
    static QString* why;
    SlipShop shop;
    ScriptedDialogs dialogs;  // printing shows nothing
};

PrintServer* CupsPrint::server = nullptr;
QString* CupsPrint::why = nullptr;

TEST_F(CupsPrint, SlipGoesOnThePaperItsQueueTakes) {
    struct {
        const char* queue;
        QSizeF points;
        const char* what;
    } cases[] = {
        {"slip_custom", {212, 164}, "custom sizes: the slip's own length"},
        {"slip_roll", {227, 842}, "fixed sizes only: the driver's roll, not A4"},
        {"slip_raw", {212, 164}, "raw: the PDF itself"},
    };
    QRectF closing;  // where "Нефискальный" stands on the first output
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->setDefault(c.queue);
        ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName(), c.queue);
        printSlip();
        if (!server->waitForOutput(c.queue)) continue;
        const QString pdf = server->output(c.queue);
        const QList<QSizeF> sizes = pdfPageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_NEAR(sizes[0].width(), c.points.width(), 0.5);
        EXPECT_NEAR(sizes[0].height(), c.points.height(), 0.5);
        const QString text = pdfText(pdf);
        for (const char* words : {"Чек №", "Хлеб ржаной", "Молоко", "Сыр", "Чай", "Кассир", "Нефискальный чек"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << " in " << text.toStdString();
        // Painted once at the paper's corner, neither scaled nor moved.
        for (const PdfWord& w : pdfWords(pdf))
            if (w.text == "Нефискальный") {
                if (closing.isNull()) closing = w.box;
                EXPECT_NEAR(w.box.left(), closing.left(), 0.5);
                EXPECT_NEAR(w.box.top(), closing.top(), 0.5);
                EXPECT_NEAR(w.box.width(), closing.width(), 0.5);
            }
        EXPECT_FALSE(closing.isNull());
    }
}

// 70 lines make a slip longer than the driver's 297 mm: it goes on over a
// second sheet, no line lost.
TEST_F(CupsPrint, SlipLongerThanTheRollsSheetGoesOnOverTheNext) {
    for (int i = 5; i <= 70; ++i) shop.addLine(QString("Товар %1").arg(i), 1, 1);
    server->setDefault("slip_roll");
    printSlip();
    ASSERT_TRUE(server->waitForOutput("slip_roll"));
    const QString pdf = server->output("slip_roll");
    EXPECT_EQ(pdfPageSizes(pdf), QList<QSizeF>({{227, 842}, {227, 842}}));
    int goods = 0;
    for (const PdfWord& w : pdfWords(pdf)) goods += w.text == "Товар";
    EXPECT_EQ(goods, 1 + 66);  // the column's caption and lines 5 to 70
    const QString text = pdfText(pdf);
    for (const char* words : {"Хлеб ржаной", "Товар 70", "Нефискальный чек"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    EXPECT_EQ(pdfWords(pdf).last().page, 1);  // the slip ends on the second sheet
}

TEST_F(CupsPrint, RefusedJobIsAnErrorWithTheQueuesWords) {
    server->setDefault("slip_refusing");
    try {
        printSlip();
        ADD_FAILURE() << "a refused job passed for printed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), errnum::PRINTER_ERROR);
        const QString head = "Ошибка печати на принтере \"slip_refusing\": ";
        EXPECT_TRUE(e.description().startsWith(head)) << e.description().toStdString();
        // The queue's own words follow, without the client's name.
        const QString why = e.description().mid(head.size());
        EXPECT_GT(why.size(), 5) << why.toStdString();
        EXPECT_FALSE(why.contains("lp:")) << why.toStdString();
    }
    EXPECT_EQ(server->jobs("slip_refusing"), "");
    EXPECT_FALSE(QFileInfo::exists(server->output("slip_refusing")));
}

}  // namespace
