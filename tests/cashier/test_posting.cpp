// Posting the open check: what a posting books, writes and prints, and the
// guards and questions before it.
#include "posting_world.h"
#include "support/text_bytes.h"

#include "core/journal.h"
#include "platform/report/report.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// In these cases btnApproveFiscal_Click asks this question and btnApprove_Click asks kQuestion, so
// the text expected by a test also states which kind of posting it runs.
const Message kFiscalQuestion{"Утвердить чек как фискальный?", "Brovenal", Buttons::YesNo, Icon::Question};
const Message kQuestion{"Утвердить чек?", "Brovenal", Buttons::YesNo, Icon::Question};

// Each case starts from the open check 1024 of cashier 7 with four lines: two at the non-fiscal
// point 1, worth 15.575, and two at the fiscal point 2, worth 27.37780125. Point 1 starts with 100
// in its non-fiscal desk and point 2 with 200 in its fiscal one, so the desk amounts expected
// below are these plus the check's sums.
class Posting : public ::testing::Test {
protected:
    std::unique_ptr<PostingWorld> w = std::make_unique<PostingWorld>();

    // A world of its own for each case; the old one goes first, as it restores the process state.
    void fresh() {
        // An assignment alone would construct the second world before destroying the first, and
        // the old destructor would then undo the process state the new world had just set up.
        w.reset();
        w = std::make_unique<PostingWorld>();
    }
    // A check of one line at the non-fiscal point.
    void oneLine(double kol, double price) {
        // Seventeen significant digits carry a double through the SQL text unchanged, so a price
        // just under a limit stays under it. The old lines go first, which makes kol times price
        // the whole total.
        w->local(QString("delete from list; insert into list (tovar_name, kol, cena_rozn, point_number)"
                         " values ('Спички', %1, %2, 1)")
                     .arg(kol, 0, 'g', 17)
                     .arg(price, 0, 'g', 17));
    }
    // True once the open check has moved on from 1024 to 1025. After the first posting of a world
    // it stays true whatever a second one does, so a test that posts twice needs another sign for
    // the second.
    bool posted() const { return w->rows("select nakl_number from nakl") == "1025"; }
    // Reads the mark of the check that is open now. After a successful posting that is the new
    // check, which is unmarked as well, so "false" shows that no mark was left behind, not that
    // nothing was posted.
    std::string fiscalMark() const { return w->rows("select fiscal_document from nakl"); }
};

TEST_F(Posting, AFiscalCheckOverTwoPointsIsBookedPrintedAndHandedOn) {
    w->dialogs.expect(kFiscalQuestion, Answer::Yes);
    w->posting->btnApproveFiscal_Click();

    EXPECT_EQ(w->summa, "42,95");  // 15.575 + 27.3778..., shown to the calculator
    // One file per point, under its final name only.
    const QString grr = w->folder.path("grr") + "/";
    // The name is built from the check number, the cashier, the day as ddMMyy and the point: 1024,
    // 7, 28.01.10 and 1. The listing is compared whole, so a leftover ".tmp" would fail here.
    EXPECT_EQ(PostingWorld::lines(w->exchangeFiles()), PostingWorld::lines({"GIN1024_7_280110_1.grr", "GIN1024_7_280110_2.grr"}));
    // The sum is 0.75 * 12.5 + 2 * 3.1 = 9.375 + 6.2 = 15.575 and is written unrounded. Fractions
    // below one lose their leading zero, as in .75.
    EXPECT_EQ(w->folder.readBytes("grr/GIN1024_7_280110_1.grr"),
              fileBytes({"1", "15", "#2010-01-28#", "#2010-01-28 14:05:09#", "2", "7", "15.575", "15.575", "#FALSE#",
                         "\" \"", "\"4820000000017\",101,5001,\"Сыр\",\"кг\",.75,12.5",
                         "\"4820000000024\",102,5002,\"Хлеб\",\"шт\",2,3.1"}));
    // The sum is 0.33361 * 10.125 + 24 = 27.37780125. Double quotes delimit the text fields here,
    // so those inside the goods name are written as single ones, while the archive keeps them as
    // they are.
    EXPECT_EQ(w->folder.readBytes("grr/GIN1024_7_280110_2.grr"),
              fileBytes({"2", "15", "#2010-01-28#", "#2010-01-28 14:05:09#", "2", "7", "27.37780125", "27.37780125",
                         "#TRUE#", "\" \"",
                         "\"4820000000031\",103,5003,\"Кофе 'Арабика' молотый высшего сорта в вакуумной упаковке\","
                         "\"упаковка\",.33361,10.125",
                         "\"4820000000048\",104,5004,\"Чай\",\"шт\",1,24"}));

    // Two shift documents of the check; the desks get the unrounded sums.
    EXPECT_EQ(w->rows("select nakl_number, nakl_number_master, point1_number, point2_number, date_utv, date_nakl,"
                      " nakl_time, osn, articl_number, sum_rozn, user_number, fiscal_document, nakl_type,"
                      " discount_percent from nakl_arh"),
              PostingWorld::lines({"1|1024|1|15|2010-01-28|2010-01-28|14:05:09| |2|15.575|7|false|0|0",
                           "2|1024|2|15|2010-01-28|2010-01-28|14:05:09| |2|27.37780125|7|true|0|0"}));
    // Point 1 goes from 100 to 115.575 in the non-fiscal column, point 2 from 200 to 227.37780125
    // in the fiscal one. The fiscal flag of the point, not the button alone, picks the column.
    EXPECT_EQ(w->rows("select * from point_access"),
              PostingWorld::lines({"1|false|115.575|0|7", "2|true|0|227.37780125|7"}));
    // One receipt was printed, so the number moves by one, from 40 to 41.
    EXPECT_EQ(w->rows("select next_doc_number from settings"), PostingWorld::lines({"41"}));
    // The nakl_number here is that of the shift document, 1 or 2, which ties a line to its row in
    // nakl_arh; the check number 1024 stands there as nakl_number_master.
    EXPECT_EQ(w->rows("select nakl_number, tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
                      " tovar_code_number, point_number from list_arh order by list_number"),
              PostingWorld::lines({"1|4820000000017|Сыр|кг|0.75|12.5|5001|101|1", "1|4820000000024|Хлеб|шт|2|3.1|5002|102|1",
                           "2|4820000000031|Кофе \"Арабика\" молотый высшего сорта в вакуумной упаковке|упаковка|"
                           "0.33361|10.125|5003|103|2",
                           "2|4820000000048|Чай|шт|1|24|5004|104|2"}));

    // One receipt, for the fiscal point, with the values the printer takes.
    const QList<QStringList> receipt{{
                  "BegChk 0 \"\"",
                  "Sale 5003 10.12 0.334 1 1 1 \"Кофе \"\"Арабика\"\" молотый высшего сорта в вакуумн\" \"\" \"упак\""
                  " amount=3.38008",
                  "Sale 5004 24.00 1.000 1 1 1 \"Чай\" \"\" \"шт\" amount=24.00",
                  "Payment 0 27.38008",
                  "EndChk 0 \"\" total=27.38008 paid=27.38008 no=1",
              }};
    // The printer gets rounded values: 10.125 goes as 10.12 and 0.33361 as 0.334, which makes
    // 10.12 * 0.334 = 3.38008. The payment is therefore 27.38008, taken from the receipt's own
    // amounts, while the books keep 27.37780125. A long name and a long unit are cut.
    EXPECT_EQ(w->receipts(), receipt);

    // The new check, empty, unmarked; nothing left to finish.
    EXPECT_EQ(w->rows("select nakl_number, point1_number, point2_number, date_utv, date_nakl, articl_number,"
                      " user_number, sum_rozn, fiscal_document from nakl"),
              PostingWorld::lines({"1025|0|15|2010-01-28|2010-01-28|2|7|0|false"}));
    EXPECT_EQ(w->rows("select * from list"), "");
    EXPECT_FALSE(w->pendingFile());

    // The goods lines of a point come before the line naming its saved file, and both carry the
    // old number 1024. Numbers use a comma, and quotes inside a field are doubled.
    EXPECT_EQ(w->folder.readBytes("jrn/2010-01-28_7.csv"),
              fileBytes({QString::fromUtf8(core::kJournalHeader),
                         "14:05:09;1024;Утв. по F11;Покупатель;;Сыр;0,75;12,5;",
                         "14:05:09;1024;Утв. по F11;Покупатель;;Хлеб;2;3,1;",
                         "14:05:09;1024;Сохранен файл:;" + grr + "GIN1024_7_280110_1.grr;;;;;",
                         "14:05:09;1024;Утв. по F11;Покупатель;;\"Кофе \"\"Арабика\"\" молотый высшего сорта в "
                         "вакуумной упаковке\";0,33361;10,125;",
                         "14:05:09;1024;Утв. по F11;Покупатель;;Чай;1;24;",
                         "14:05:09;1024;Сохранен файл:;" + grr + "GIN1024_7_280110_2.grr;;;;;"}));
    EXPECT_TRUE(w->dialogs.done());
}

TEST_F(Posting, ANonFiscalCheckPrintsNothingAndRaisesTheNonFiscalDesks) {
    w->dialogs.expect(kQuestion, Answer::Yes);
    // The same check posted without the fiscal mark: point 2 is a fiscal point, yet its
    // 27.37780125 goes to the non-fiscal column and its fiscal 200 stays. The receipt number stays
    // at 40 because nothing is printed.
    w->posting->btnApprove_Click();
    EXPECT_TRUE(w->receipts().isEmpty());
    EXPECT_EQ(w->rows("select * from point_access"), PostingWorld::lines({"1|false|115.575|0|7", "2|true|27.37780125|200|7"}));
    EXPECT_EQ(w->rows("select fiscal_document from nakl_arh"), PostingWorld::lines({"false", "false"}));
    EXPECT_EQ(w->rows("select next_doc_number from settings"), PostingWorld::lines({"40"}));
    // Index 0 is the header line, so value(1) is the first entry. The event text names the key, F2
    // here and F11 for a fiscal posting.
    EXPECT_EQ(w->journal().value(1), "14:05:09;1024;Утв. по F2;Покупатель;;Сыр;0,75;12,5;");
}

TEST_F(Posting, FiscalPrintingDisabledSendsNothingYetBooksTheFiscalPointFiscal) {
    w->local("update settings set fp_enable=0");
    w->dialogs.expect(kFiscalQuestion, Answer::Yes);
    // The count is taken after the world is built, so that calls made during its set-up do not
    // matter.
    const long callsBefore = w->device->emu.callCount();
    w->posting->btnApproveFiscal_Click();
    EXPECT_EQ(w->device->emu.callCount(), callsBefore);
    // The booking follows the cashier's fiscal choice, not the printing: point 2 is booked fiscal
    // although no command was sent. Only next_doc_number shows the difference, as it stays at 40.
    EXPECT_EQ(w->rows("select point1_number, fiscal_document from nakl_arh"), PostingWorld::lines({"1|false", "2|true"}));
    EXPECT_EQ(w->rows("select * from point_access"), PostingWorld::lines({"1|false|115.575|0|7", "2|true|0|227.37780125|7"}));
    EXPECT_EQ(w->rows("select next_doc_number from settings"), PostingWorld::lines({"40"}));
}

TEST_F(Posting, TheTotalMustReachOneKopeck) {
    struct Case {
        double price;
        bool posts;
    } cases[] = {{0.004, false}, {0.01, true}};
    // The two prices lie on either side of the limit: 1 * 0.004 is less than a kopeck and is
    // refused, 1 * 0.01 is exactly one and posts.
    for (const Case& c : cases) {
        fresh();
        oneLine(1, c.price);
        if (c.posts)
            w->dialogs.expect(kQuestion, Answer::Yes);
        else
            w->dialogs.expect({"Сумма чека равна 0. Утверждение чека невозможно.", "Отмена операции", Buttons::OK,
                               Icon::Exclamation},
                              Answer::OK);
        w->posting->btnApprove_Click();
        EXPECT_EQ(posted(), c.posts) << c.price;
        // An empty summa means that the calculator was not opened, which proves that the zero
        // total is refused before the payment step.
        EXPECT_EQ(w->summa.isEmpty(), !c.posts) << "the calculator is shown only for a sum to pay";
    }
}

// The limit of 8.64 seconds is 0.0001 of a day of 86400 seconds. The cases use the whole seconds
// next to it, 8 and 9, in both directions.
TEST_F(Posting, TheClockFollowsTheServerOnlyBeyondEightPointSixFourSeconds) {
    struct Case {
        int seconds;
        bool set;
    } cases[] = {{8, false}, {-8, false}, {9, true}, {-9, true}};
    for (const Case& c : cases) {
        fresh();
        const QDateTime pc = w->clock.clock().now();
        w->serverTime = pc.addSecs(c.seconds);
        // Answering No ends the posting after the clocks have been compared, so the journal can
        // hold nothing but the synchronisation entry.
        w->dialogs.expect(kQuestion, Answer::No);
        w->posting->btnApprove_Click();
        EXPECT_EQ(w->clock.clock().now(), c.set ? w->serverTime : pc) << c.seconds;
        // Without a correction no entry is expected at all, not even the header line; with one,
        // the entry stands at index 1 after the header.
        const QStringList journal = w->journal();
        if (c.set)
            EXPECT_EQ(journal.value(1),
                      // written at the time just set
                      w->serverTime.toString("HH:mm:ss") +
                          ";1024;Синхронизация с сервером;Лок. дата/время до синхр-ции: 28.01.2010 14:05:09;"
                          "Лок. дата/время после синхр-ции: " +
                          w->serverTime.toString("dd.MM.yyyy HH:mm:ss") + ";;;;")
                << c.seconds;
        else
            EXPECT_TRUE(journal.isEmpty()) << c.seconds;
    }
}

TEST_F(Posting, AServerClockThatCannotBeReadIsSkippedAndThePostingGoesOn) {
    // The hook throws in place of giving a time. The error must end in the report, under the place
    // of the synchronisation step, and must not reach the cashier or stop the check.
    w->posting->window.serverTime = []() -> QDateTime { throw platform::Error(3704, "Сервер недоступен"); };
    w->dialogs.expect(kQuestion, Answer::Yes);
    w->posting->btnApprove_Click();
    EXPECT_TRUE(posted());
    EXPECT_TRUE(w->folder.lastErrorRecord().startsWith(
        "Where:\tForm1: btnApprove_click - синхронизация \r\nWhat:\t(3704) Сервер недоступен"))
        << w->folder.lastErrorRecord().toStdString();
}

TEST_F(Posting, ANoOrAClosedCalculatorLeavesTheCheckOpenAndUnmarked) {
    struct Case {
        bool pay;
        Answer confirm;
    } cases[] = {{false, Answer::Yes}, {true, Answer::No}};
    for (const Case& c : cases) {
        fresh();
        w->pay = c.pay;
        // With the calculator closed the question is not reached, so the first case expects no box
        // and its confirm value plays no part.
        if (c.pay) w->dialogs.expect(kFiscalQuestion, c.confirm);
        const PostingWorld::State before = w->state();
        w->posting->btnApproveFiscal_Click();
        // The state covers the database, the receipts, the exchange files and the pending record,
        // so one comparison shows that a declined posting left no trace in them.
        EXPECT_EQ(w->state(), before);
        EXPECT_EQ(fiscalMark(), "false");
        EXPECT_TRUE(w->exchangeFiles().isEmpty());
    }
}

TEST_F(Posting, APrinterNotConnectedIsAskedAboutWhicheverButtonPosts) {
    const QString question =
        "Отсутствует подключение к фискальному регистратору.\r\n"
        "В настройках рабочего места кассира фискальный регистратор активирован, однако дальнейшая работа с ним "
        "невозможна из-за отсутствия подключения.\r\n"
        "Пожалуйста, проверьте работоспособность фискального регистратора либо отключите его в настройках "
        "Brovenal.\r\n\r\nПопытаться восстановить подключение?\r\n\r\nДА - Восстановить подключение\r\n"
        "НЕТ - Отменить выполнение команды";
    const Message ask{question, "Brovenal", Buttons::YesNo, Icon::Critical};

    // No: nothing happens, the check stays open.
    w->device->emu.setConnected(false);
    // The order matters: the question about posting comes first, then the one about the printer. A
    // posting by F2 is asked too, although it would print nothing.
    w->dialogs.expect(kQuestion, Answer::Yes).expect(ask, Answer::No);
    w->posting->btnApprove_Click();
    EXPECT_FALSE(posted());

    // Yes: the old driver lets go of its port before a new one opens it and sets it up.
    w->dialogs.expect(kFiscalQuestion, Answer::Yes)
        .expect(ask, Answer::Yes)
        .expect({"Подключение успешно восстановлено!", "Brovenal", Buttons::OK, Icon::Exclamation}, Answer::OK);
    w->posting->btnApproveFiscal_Click();
    EXPECT_TRUE(posted());
    const QStringList tape = platform::text::readLines(w->tapePath());
    // The first three tape lines were written before the reconnect. ClosePort must come before
    // OpenPort, as the old driver would otherwise still hold the port; the set-up and the shift
    // follow, and the receipt starts only then.
    EXPECT_EQ(PostingWorld::lines(tape.mid(3, 5)),
              PostingWorld::lines({"ClosePort", "OpenPort 3", "Setup \"1\" \"0\"", "SmenBegin 0 \"0\"", "BegChk 0 \"\""}));
    EXPECT_EQ(w->receipts().size(), 1);
}

TEST_F(Posting, AReconnectThatLeavesThePrinterUnconnectedIsRefused) {
    // Stands for a new driver that opens but still reports no connection. The flag set on the old
    // emulator does not reach a new driver, so the override is needed to make the reconnect fail.
    struct Deaf : SweptPrinter {
        using SweptPrinter::SweptPrinter;
        qint16 FpConnected() override { return 0; }
    };
    w->makeDriver = [this] { return std::make_unique<Deaf>(w->folder.path()); };
    w->device->emu.setConnected(false);
    // The first two boxes, the fiscal question and the offer to reconnect, are accepted whatever
    // their text; this test is about the third.
    w->dialogs.expectWith([](const Message&) { return Answer::Yes; })
        .expectWith([](const Message&) { return Answer::Yes; })
        .expect({"Не удалось восстановить подключение.", "Brovenal", Buttons::OK, Icon::Critical}, Answer::OK);
    w->posting->btnApproveFiscal_Click();
    EXPECT_FALSE(posted());
    EXPECT_EQ(fiscalMark(), "false");
}

TEST_F(Posting, RightsRefusedAreJournalledAndNothingIsBooked) {
    // This row is what sets the case apart from those that post: another user now holds
    // negative_rests, and cashier 7 is refused.
    w->folder.exec("db_gate.mdb",
                   "insert into \"user\" (user_number, user_name, negative_rests) values (8, 'Петров', 1)");
    w->dialogs.expectWith([](const Message& m) {
        EXPECT_TRUE(m.text.startsWith("У пользователя \"Иванов\"")) << m.text.toStdString();
        return Answer::OK;
    });
    w->dialogs.expect({"Пожалуйста, обратитесь к администратору учетной системы.", "Brovenal", Buttons::OK,
                       Icon::None},
                      Answer::OK);
    const PostingWorld::State before = w->state();
    w->posting->btnApproveFiscal_Click();
    // The refusal is journalled and the state is still equal, so the state does not include the
    // journal; the entry has to be checked on its own.
    EXPECT_EQ(w->state(), before);
    EXPECT_EQ(w->journal().value(1),
              "14:05:09;1024;Отказано в утверждении чека (отсутствуют некоторые права);Кассир: 7 (Иванов);;;;;");
    EXPECT_TRUE(w->summa.isEmpty());
}

TEST_F(Posting, LinesOfAPointNotServedAreRefusedBeforeThePayment) {
    // Point 9 has no row in point_access, which holds points 1 and 2. The other four lines are
    // good, yet one such line refuses the whole check.
    w->local("insert into list (tovar_name, kol, cena_rozn, point_number) values ('Пиво', 1, 50, 9)");
    w->dialogs.expect({"В чеке есть товары торговой точки № 9, которую это рабочее место не обслуживает. "
                       "Утверждение чека невозможно.",
                       "Отмена операции", Buttons::OK, Icon::Critical},
                      Answer::OK);
    const PostingWorld::State before = w->state();
    w->posting->btnApprove_Click();
    EXPECT_EQ(w->state(), before);
    EXPECT_TRUE(w->summa.isEmpty());
}

TEST_F(Posting, TheEditInProgressIsSavedBeforeTheTotalIsTested) {
    // With the list emptied, the total would be zero and the posting refused unless the pending
    // edit is saved first: 2 * 7.5 gives the 15,00 expected.
    w->local("delete from list");
    // The grid's unsaved line is the whole check.
    w->posting->window.savePendingEdit = [this] {
        w->local("insert into list (tovar_name, kol, cena_rozn, point_number) values ('Соль', 2, 7.5, 1)");
        return true;
    };
    w->dialogs.expect(kQuestion, Answer::Yes);
    w->posting->btnApprove_Click();
    EXPECT_EQ(w->summa, "15,00");
    EXPECT_TRUE(posted());

    // An edit that cannot be saved stops the posting without a word.
    w->posting->window.savePendingEdit = [] { return false; };
    w->local("insert into list (tovar_name, kol, cena_rozn, point_number) values ('Соль', 1, 7.5, 1)");
    w->posting->btnApproveFiscal_Click();
    EXPECT_EQ(fiscalMark(), "false");
    // The first posting has already moved the check to 1025, so posted() would be true here in any
    // case. The line still standing in the list is the proof that the second posting stopped.
    EXPECT_EQ(w->rows("select count(*) from list"), PostingWorld::lines({"1"}));
}

TEST_F(Posting, TheSlipShowsTheCheckPostedOnTheWidthChosen) {
    struct Case {
        int width;
        const char* layout;  // the caption that tells the layouts apart; empty: no slip
    } cases[] = {{1, "Slip No."}, {2, "Чек №"}, {3, ""}};
    for (const Case& c : cases) {
        fresh();
        w->local(QString("update settings set print_slips=1, margin_left=300, slip_width=%1").arg(c.width));
        QList<platform::report::Document> printed;
        platform::report::setPrintSink([&](const platform::report::Document& d) { printed << d; });
        w->dialogs.expect(kQuestion, Answer::Yes);
        w->posting->btnApprove_Click();
        // The sink holds a reference to the local list printed, so it has to be removed before
        // this pass of the loop ends.
        platform::report::setPrintSink({});
        EXPECT_TRUE(posted());
        // An empty caption marks width 3, where no slip comes out; the check must be posted all
        // the same.
        if (!*c.layout) {
            EXPECT_TRUE(printed.isEmpty());
            continue;
        }
        // The indexing below needs a document, so a missing one ends the test here.
        ASSERT_EQ(printed.size(), 1) << c.width;
        EXPECT_EQ(printed[0].texts("Label2").join(""), c.layout);
        EXPECT_EQ(printed[0].texts("Field1").size(), 4);
        // The slip carries the number of the check just posted, although the open check is 1025 by
        // now.
        EXPECT_EQ(printed[0].texts("Field3").value(0), "1024");
        // The item moves with the margin of 300 from the settings. The layout of width 2 places it
        // 71 further in, at 371.
        EXPECT_EQ(printed[0].item("Label2")->rect.left(), 300 + (c.width == 2 ? 71 : 0));
        // To be looked at: the slip as PDF when BROVENAL_SHOTS names a folder.
        if (const QString out = qEnvironmentVariable("BROVENAL_SHOTS"); !out.isEmpty())
            platform::report::writePdf(printed[0], out + QString("/posted_slip_%1.pdf").arg(c.width));
    }
}

}  // namespace
