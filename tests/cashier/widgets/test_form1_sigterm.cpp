// A termination signal sent to a real process: with the posting's last
// question open, and in the cash-totals mode of the start. The child is this
// test program again, running the cashier window's real start with the real
// boxes; the parent sends SIGTERM once the box or window is up.
#include "cashdesk/widgets/moneymovinggrid.h"
#include "cashier/widgets/form1.h"
#include "cashier/widgets/frmapprov.h"
#include "core/program.h"
#include "core/widgets/frmlogin.h"
#include "fixtures/program_folder.h"
#include "platform/ui/endprogram.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const char* const kScenario = "BROVENAL_SIGTERM_CHILD";

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The child: the demo shop, the real start and the real boxes; "READY" once
// the scenario's box or window is up, and nothing more of its own.
TEST(SigtermChild, Run) {
    const QByteArray scenario = qgetenv(kScenario);
    if (scenario.isEmpty()) GTEST_SKIP() << "the child of Sigterm.*";
    auto* folder = new ProgramFolder;  // left behind for the parent to read
    folder->installShippedWorkingDb();
    folder->openLocal();
    folder->installBackOffice(readSqlFile(BROVENAL_SCHEMA_DIR "/demo_backoffice.sql"));
    folder->openMain();
    QDir(folder->path()).mkdir("grr");
    core::LocalConnection().execute("update settings set path_to_output=?, print_slips=0",
                                    {folder->path("grr") + QDir::separator()});
    say("FOLDER " + folder->path());
    platform::widgets::installQtPorts();
    platform::ui::setEndProgram(nullptr);

    const bool totals = scenario == "totals";
    auto* form = new cashier::Form1;
    auto* driver = new QTimer(form);
    QObject::connect(driver, &QTimer::timeout, [=] {
        QWidget* top = QApplication::activeModalWidget();
        if (auto* login = qobject_cast<core::frmLogin*>(top)) {
            login->txtUserName->setText(totals ? "контролер" : "петрова");
            login->txtPassword->setText(totals ? "5555" : "2024");
            login->cmdOK->click();
        } else if (auto* calculator = qobject_cast<cashier::frmApprov*>(top)) {
            QTest::keyClicks(calculator->Text1, "100");
            calculator->Command1->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(top)) {
            if (box->text() == "Утвердить чек?") {
                driver->stop();
                say("READY");
            } else {
                box->buttons().value(0)->click();  // the start's notices
            }
        } else if (qobject_cast<cashdesk::MoneyMovingGrid*>(top)) {
            driver->stop();
            say("READY");
        }
    });
    driver->start(50);
    form->Form_Load();
    // The full mode: one line scanned, then F2.
    QTimer::singleShot(0, form, [form] {
        QApplication::setActiveWindow(form);  // the offscreen screen activates nothing itself
        form->perech->setFocus();
        QApplication::processEvents();
        const auto focus = [form] {
            return QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(form->perech);
        };
        for (QChar c : QString("4821011000010")) QTest::keyClick(focus(), c.toLatin1());
        QTest::keyClick(focus(), Qt::Key_Return);
        form->btnApprove->click();
    });
    QApplication::exec();
    ADD_FAILURE() << "the event loop ended";
}

QStringList journalLines(const QString& folder) {
    QStringList lines;
    for (const QFileInfo& f : QDir(folder + "/jrn").entryInfoList({"*.csv"}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        QStringDecoder decode("windows-1251");
        const QString text = decode(file.readAll());
        lines += text.split("\r\n", Qt::SkipEmptyParts);
    }
    return lines;
}

int rows(const QString& database, const QString& table) {
    platform::db::Connection c;
    c.open(fileConnectionString(database));
    platform::db::Recordset rs;
    rs.open("select count(*) from " + table, c);
    return rs.value(0).toInt();
}

TEST(Sigterm, EndsPromptlyWithTheJournalsEndLineLast) {
    struct {
        const char* scenario;
        QString before;  // the line before the end line
    } cases[] = {{"box", "Новая стр."}, {"totals", "Вход в Brovenal. Пользователь с доступом к итогам по кассе"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kScenario, c.scenario);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SigtermChild.Run"});
        ASSERT_TRUE(child.waitForStarted());
        QString folder;
        bool ready = false;
        QElapsedTimer waited;
        waited.start();
        while (!ready && waited.elapsed() < 30000 && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(200)) continue;
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith("FOLDER ")) folder = line.mid(7);
                if (line == "READY") ready = true;
            }
        }
        ASSERT_TRUE(ready) << child.readAllStandardError().toStdString();

        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        EXPECT_TRUE(child.waitForFinished(1000));
        EXPECT_LT(ending.elapsed(), 1000);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }

        const QStringList journal = journalLines(folder);
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_TRUE(journal.last().contains(
            "Нештатное завершение работы. Код 3 (The Microsoft Windows Task Manager is closing the application)"))
            << journal.last().toStdString();
        // Nothing of the open check or the desks was booked, in the journal or the tables.
        for (const QString& line : journal) EXPECT_FALSE(line.contains("Утв. по")) << line.toStdString();
        EXPECT_EQ(rows(folder + "/ShopTmp.mdb", "nakl_arh"), 0);
        EXPECT_TRUE(QDir(folder + "/grr").entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(journal.value(journal.size() - 2).contains(c.before)) << journal.join('\n').toStdString();
        QDir(folder).removeRecursively();
    }
}

}  // namespace
