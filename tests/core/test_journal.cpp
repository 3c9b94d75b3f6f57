// The event journal, the error report and the error trap.
#include "core/errortrap.h"
#include "core/journal.h"
#include "core/program.h"
#include "core/values.h"
#include "fixtures/program_folder.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testsupport;
using platform::text::encode1251;

namespace {

// Each test gets its own program folder, scripted dialogs and a clock that moves only when told
// to, so whole files can be compared byte for byte.
class Journal : public ::testing::Test {
protected:
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    // The date in the journal's file name and the times in the error report come from this clock.
    // The time column of a journal line does not: it is passed in as text.
    ClockScope clock{QDateTime(QDate(2026, 12, 19), QTime(10, 0, 0))};

    // Varies only the user, the event and the goods. The user shows up in the file name and not in
    // the line, and the empty last argument is why each line ends in ";".
    bool write(const QString& user, const QString& event, const QString& goods = "Хлеб") {
        return core::WriteStringToFile(user, "10:00:00", "12", event, "Магазин", "4820000000017", goods, "1", "9.38",
                                       "");
    }
};

const QByteArray kHeader = encode1251(core::kJournalHeader) + "\r\n";

TEST_F(Journal, OneFileADayAndUserWithItsHeaderOnce) {
    // No folder exists at first, so the first write has to create it as well as the file.
    EXPECT_FALSE(QDir(folder.path("jrn")).exists());
    ASSERT_TRUE(write("7", "Новая стр."));
    ASSERT_TRUE(write("7", "Удаление"));
    QByteArray line1 = encode1251("10:00:00;12;Новая стр.;Магазин;4820000000017;Хлеб;1;9.38;") + "\r\n";
    QByteArray line2 = encode1251("10:00:00;12;Удаление;Магазин;4820000000017;Хлеб;1;9.38;") + "\r\n";
    EXPECT_EQ(folder.readBytes("jrn/2026-12-19_7.csv"), kHeader + line1 + line2);

    ASSERT_TRUE(write("8", "Новая стр."));
    EXPECT_EQ(folder.readBytes("jrn/2026-12-19_8.csv"), kHeader + line1);
    // A day of 86400 seconds later the same user gets a new file with its own header.
    clock.clock().advance(24 * 3600);
    ASSERT_TRUE(write("7", "Новая стр."));
    EXPECT_EQ(folder.readBytes("jrn/2026-12-20_7.csv"), kHeader + line1);
}

TEST_F(Journal, ATextThatWouldShiftTheColumnsIsQuoted) {
    ASSERT_TRUE(write("7", "Новая стр.", "Сок; \"Яблоко\"\r\n1 л"));
    QByteArray bytes = folder.readBytes("jrn/2026-12-19_7.csv");
    // The quotes inside are doubled, the field is put in quotes, and the line break becomes one
    // space.
    EXPECT_TRUE(bytes.endsWith(encode1251(";\"Сок; \"\"Яблоко\"\" 1 л\";1;9.38;") + "\r\n"));
    // One line end for the header and one for the record; a break kept inside the field would make
    // three.
    EXPECT_EQ(bytes.count("\r\n"), 2);
}

TEST_F(Journal, AFileNameTheFileSystemRefusesIsReported) {
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(m.buttons, Buttons::OK);
        EXPECT_EQ(m.icon, Icon::None);
        return Answer::OK;
    });
    // The slash turns the start of the name into a folder that does not exist, so the file cannot
    // be opened. The caller gets false, the user a message and the report an entry.
    EXPECT_FALSE(write("a/b", "Новая стр."));
    EXPECT_TRUE(folder.readBytes("err_report.txt").contains("Where:\tBrovenalFunctions: WriteStringToFile\r\n"));
}

TEST_F(Journal, TheErrorReportRecordHasFourLines) {
    // Records are appended, and the place is written as given, including its trailing space.
    core::WriteErrorReport("BrovenalFunctions: GetListSum ", "(5) Ошибка");
    core::WriteErrorReport("Form1: Form_Load", "(13) Type mismatch");
    EXPECT_EQ(folder.readBytes("err_report.txt"),
              encode1251("--- Catch error ---\r\nWhen:\t19.12.2026 in 10:00:00\r\nWhere:\tBrovenalFunctions: "
                         "GetListSum \r\nWhat:\t(5) Ошибка\r\n"
                         "--- Catch error ---\r\nWhen:\t19.12.2026 in 10:00:00\r\nWhere:\tForm1: Form_Load\r\n"
                         "What:\t(13) Type mismatch\r\n"));
}

TEST_F(Journal, ALineBreakInsideARecordForgesNoLine) {
    // A pair of CR and LF becomes one space, and so does a lone LF or CR, so the record keeps its
    // four lines whatever the texts contain.
    core::WriteErrorReport("Form1: Form_Load\r\nWhere:\tfalse", "(5) Ошибка\r\nWhere:\tподделка\nWhat:\tи ещё\r");
    EXPECT_EQ(folder.readBytes("err_report.txt"),
              encode1251("--- Catch error ---\r\nWhen:\t19.12.2026 in 10:00:00\r\nWhere:\tForm1: Form_Load Where:\tfalse\r\n"
                         "What:\t(5) Ошибка Where:\tподделка What:\tи ещё \r\n"));
}

TEST_F(Journal, TheTrapShowsReportsAndGivesTheStartingValue) {
    dialogs.expect("Нет такой записи");
    // The second argument is what the caller gets when the function throws. The message is shown
    // without the error number, which goes to the report only.
    int got = core::Trap(QStringLiteral("BrovenalFunctions: GetListSum "), 7,
                         []() -> int { throw platform::Error(3021, "Нет такой записи"); });
    EXPECT_EQ(got, 7);
    EXPECT_TRUE(folder.readBytes("err_report.txt")
                    .endsWith(encode1251("Where:\tBrovenalFunctions: GetListSum \r\nWhat:\t(3021) Нет такой записи\r\n")));
}

TEST(Values, NullToDefaultAndCheckValues) {
    EXPECT_EQ(core::NullToDefault(QVariant(), 5).toInt(), 5);
    // A null that has a type counts as null too, while the empty string and the zero below are
    // real values and are kept.
    EXPECT_EQ(core::NullToDefault(QVariant(QMetaType(QMetaType::QString)), "x").toString(), "x");
    EXPECT_EQ(core::NullToDefault(QString(""), "0").toString(), "");
    EXPECT_EQ(core::NullToDefault(0, 5).toInt(), 0);
    // Only true, false, 1 and 0 count as yes or no; null, a text and even 7 give 2.
    struct {
        QVariant v;
        int want;
    } cases[] = {{QVariant(), 2}, {true, 1}, {false, 0}, {1, 1}, {0, 0}, {QString("x"), 2}, {7, 2}};
    for (const auto& c : cases) EXPECT_EQ(core::BoolToCheckValue(c.v), c.want) << c.v.toString().toStdString();
}

TEST(ProgramFolderPath, EndsInTheSeparator) {
    ProgramFolder folder;
    EXPECT_EQ(core::path_to_prog(), folder.path() + "/");
}

}  // namespace
