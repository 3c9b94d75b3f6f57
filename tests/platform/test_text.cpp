/*
 * Checks how numbers are rounded, printed and read back, how dates and times are printed, and how
 * text files are written and read. The rounding tests need no setup, while the formatting tests
 * depend on shared separators, which their fixture sets before each test and resets after it. The
 * file tests each work in a temporary folder and mostly compare raw bytes, so that encoding and
 * line ends count too. The last of them make writes fail, through the file seam of the platform
 * context or a real size limit, and then look at what is left on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/context.h"
#include "platform/error.h"
#include "support/fault_sweep.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/text/textfile.h"
#include "support/errors.h"

namespace t = platform::text;
using testsupport::errorNumberOf;

namespace {

// Fixed separators so the expected texts do not depend on the machine.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::setDecimalSeparator(u'.');
        t::setGroupSeparator(u',');
        // This one replaces the "/" of a date pattern, so dd/mm/yyyy prints 28.01.2010; a "-" in a
        // pattern is printed as it stands.
        t::setDateSeparator(u'.');
    }
    // Some tests switch the separators half way. The reset runs even after a failed assertion, so
    // the next test does not inherit them.
    void TearDown() override { t::resetSeparators(); }
};

// Opened without text mode, so CR LF and the code page bytes arrive unchanged. A failed open is
// recorded but does not stop the test; the caller then compares against an empty array.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

}  // namespace

TEST(RoundTest, DecidesOnTheExactBinaryValue) {
    // The two results part only at exact ties whose even neighbour lies below: 0.125, 1.25, 2.5
    // and 0.5. At 9.375 the even neighbour 9.38 is also the upper one, so both agree, and at -2.5
    // both give -2.
    struct Case {
        double x;
        int decimals;
        double halfEven;
        double halfUp;
    };
    const Case cases[] = {
        {1.005, 2, 1.00, 1.00},     // really 1.00499999999999989...
        {2.675, 2, 2.67, 2.67},     // really 2.67499999999999982...
        {0.125, 2, 0.12, 0.13},     // exact tie
        {-0.125, 2, -0.12, -0.12},  // half up is towards +infinity: floor(x * 100 + 0.5) / 100
        {9.375, 2, 9.38, 9.38},
        {1.25, 1, 1.2, 1.3},
        {1.15, 1, 1.1, 1.1},        // really 1.14999999999999991...
        {-0.005, 2, -0.01, -0.01},  // really -0.00500000000000000010...
        {2.5, 0, 2, 3},
        {3.5, 0, 4, 4},
        {-2.5, 0, -2, -2},
        {-2.51, 0, -3, -3},
        {0.5, 0, 0, 1},
        {99.5, 0, 100, 100},        // carry into a new digit
        {9.995, 2, 9.99, 9.99},
        {1234.5678, 2, 1234.57, 1234.57},
        {0.1 + 0.2, 2, 0.3, 0.3},
        {1e20, 2, 1e20, 1e20},
        {0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        // The doubles are compared exactly, so a result must be the very double that the decimal
        // literal gives, not merely one close to it.
        EXPECT_EQ(t::roundHalfEven(c.x, c.decimals), c.halfEven) << c.x << " to " << c.decimals;
        EXPECT_EQ(t::roundHalfUp(c.x, c.decimals), c.halfUp) << c.x << " to " << c.decimals;
    }
    // Minus zero compares equal to zero, so the table could not show it; the sign bit does.
    EXPECT_FALSE(std::signbit(t::roundHalfUp(-0.001, 2)));  // no negative zero
}

TEST(RoundTest, ToWholeTiesToEvenAndRefusesOverflow) {
    // 1e15 + 0.5 is still exact in a double, so it is a true tie and goes down to the even
    // 1000000000000000.
    const std::pair<double, qint64> cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999999, 2}, {0.5000001, 1}, {-0.5, 0}, {1e15 + 0.5, 1000000000000000},
    };
    for (const auto& [x, whole] : cases)
        EXPECT_EQ(t::toWhole(x), whole) << x;
    // 1e19 is beyond the qint64 range, which ends near 9.22e18.
    EXPECT_EQ(errorNumberOf([] { t::toWhole(1e19); }), 6);
    // NaN is neither above nor below a limit, so it needs its own proof that it ends in the same
    // error.
    EXPECT_EQ(errorNumberOf([] { t::toWhole(std::numeric_limits<double>::quiet_NaN()); }), 6);
}

// Unlike the rounding functions above, a pattern rounds the decimal digits and not the binary
// value: 1.005 prints as 1.01 here, where roundHalfUp gives 1.00.
TEST_F(FormatTest, PatternsRoundHalfAwayFromZeroOnTheShownDigits) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // A percent pattern multiplies before it rounds: 0.12345 becomes 12.345 and prints as 12.35%.
    // The minus sign goes when nothing but zeros is left, so -0.001 prints as 0.00 but -0.005 as
    // -0.01. A "#" prints no digit where a "0" would pad, hence .50 and 1.5. A carry may open a
    // new group, as 999.995 does.
    const Case cases[] = {
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},  // shown as 1.005: a tie
        {9.375, "0.00", "9.38"},
        {-12.5, "0.00", "-12.50"},
        {-0.001, "0.00", "0.00"},
        {-0.005, "0.00", "-0.01"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234567.891, "#,##0.00", "-1,234,567.89"},
        {999.995, "#,##0.00", "1,000.00"},
        {123, "#,##0.00", "123.00"},
        {0, "#,##0.00", "0.00"},
        {1234567, "#,##0", "1,234,567"},
        {1234.5, "###0.00", "1234.50"},
        {0.5, "###0.00", "0.50"},
        {0.05, "#0.00%", "5.00%"},
        {0.12345, "#0.00%", "12.35%"},
        {1, "#0.00%", "100.00%"},
        {-0.015, "#0.00%", "-1.50%"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {-0.4, "0", "0"},
        {0.5, "#.00", ".50"},
        {1.5, "0.0#", "1.5"},
        {1.255, "0.0#", "1.26"},  // really 1.25499999..., shown 1.255
    };
    for (const Case& c : cases)
        EXPECT_EQ(t::format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
            << c.value << " with " << c.pattern;
    EXPECT_EQ(t::gridFixed(1234567.891), QStringLiteral("1234567.89"));
    EXPECT_EQ(t::gridStandard(1234567.891), QStringLiteral("1,234,567.89"));
}

// Amounts rounded from the digits they are shown with: a slip's lines and its
// total round alike, whatever their binary values; the program's own
// rounding of money to cents is half to even, the shift reports' half up.
TEST_F(FormatTest, AmountsRoundFromTheirFifteenDigits) {
    // One amount goes through every rounding in use. 0.751 * 95.00 has the fifteen digits 71.345,
    // so it counts as a tie although its binary value is lower: half to even gives 71.34, the
    // others 71.35. With 2.675 the even cent is the upper one, so all of them give 2.68.
    struct Case {
        double value;
        const char* slip;      // "0.00"
        const char* standard;  // "#,##0.00", the grid's Standard
        double cents;          // half to even
        double centsHalfUp;    // the X and Z reports
        // Rounds away from zero like the slip, so -0.125 gives -0.13 where cents gives -0.12, but
        // drops closing zeros: 1234.5, not 1234.50.
        const char* general;   // texts and journal lines
    };
    const Case cases[] = {
        {0.751 * 95.00, "71.35", "71.35", 71.34, 71.35, "71.35"},  // 71.344999999999998863 in binary
        {1496.345, "1496.35", "1,496.35", 1496.34, 1496.35, "1496.35"},
        {2.675, "2.68", "2.68", 2.68, 2.68, "2.68"},                // 2.67499999... in binary
        {1.005, "1.01", "1.01", 1.00, 1.01, "1.01"},
        {0.125, "0.13", "0.13", 0.12, 0.13, "0.13"},
        {-0.125, "-0.13", "-0.13", -0.12, -0.12, "-0.13"},
        {0.11 - 0.10, "0.01", "0.01", 0.01, 0.01, "0.01"},          // 0.00999999999999999500
        {19.71 - 19.70, "0.01", "0.01", 0.01, 0.01, "0.01"},        // 0.0100000000000016
        {0.005, "0.01", "0.01", 0.00, 0.01, "0.01"},
        {-0.011, "-0.01", "-0.01", -0.01, -0.01, "-0.01"},
        {1234.5, "1234.50", "1,234.50", 1234.5, 1234.5, "1234.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(t::format(c.value, QStringLiteral("0.00")), QString::fromLatin1(c.slip));
        // The grid's fixed form must match the slip, so it is held against the same column.
        EXPECT_EQ(t::gridFixed(c.value), QString::fromLatin1(c.slip));
        EXPECT_EQ(t::gridStandard(c.value), QString::fromLatin1(c.standard));
        EXPECT_EQ(t::cents(c.value), c.cents);
        EXPECT_EQ(t::centsHalfUp(c.value), c.centsHalfUp);
        EXPECT_EQ(t::generalCents(c.value), QString::fromLatin1(c.general));
    }
    // The binary value alone would print 71.34 beside the total's 1496.35.
    EXPECT_EQ(t::roundHalfUp(0.751 * 95.00, 2), 71.34);
    // Without rounding to cents the remainder of the subtraction stays visible, since it lies
    // within the fifteen digits; generalCents prints 0.01 for the same value.
    EXPECT_EQ(t::general(19.71 - 19.70), QStringLiteral("0.0100000000000016"));
    EXPECT_EQ(t::generalCents(-0.001), QStringLiteral("0"));
}

// A new separator counts from the next call on, with no other step between.
TEST_F(FormatTest, RegionalSeparatorsCanBeSwitched) {
    t::setDecimalSeparator(u',');
    // This is the no-break space, so a grouped number does not wrap at the end of a line.
    t::setGroupSeparator(QChar(0x00A0));
    EXPECT_EQ(t::format(1234567.891, QStringLiteral("#,##0.00")), QStringLiteral("1\u00A0234\u00A0567,89"));
    EXPECT_EQ(t::format(0.05, QStringLiteral("#0.00%")), QStringLiteral("5,00%"));
    EXPECT_EQ(t::general(0.75), QStringLiteral("0,75"));
    EXPECT_EQ(t::plain(0.75), QStringLiteral(".75"));  // the exchange form never follows the region
    // A null character turns grouping off altogether, even for a pattern that asks for it.
    t::setGroupSeparator(QChar());
    EXPECT_EQ(t::gridStandard(1234.5), QStringLiteral("1234,50"));
    t::setDecimalSeparator(u'.');
    t::setGroupSeparator(u',');
    EXPECT_EQ(t::gridStandard(1234.5), QStringLiteral("1,234.50"));
}

// Two readers with opposite manners: leadingNumber takes what it can from the start and gives 0
// when there is nothing, while systemNumber takes the whole text or throws.
TEST_F(FormatTest, ReadingNumbersBack) {
    EXPECT_EQ(t::leadingNumber(QStringLiteral("12.5 kg")), 12.5);
    // The comma ends the number here; it is not read as a decimal point.
    EXPECT_EQ(t::leadingNumber(QStringLiteral("12,5")), 12);
    EXPECT_EQ(t::leadingNumber(QStringLiteral("kg")), 0);

    struct Case {
        QChar point, group;
        const char* text;
        double value;  // NaN: no number
    };
    // NaN never equals anything, itself included, so it cannot be mistaken for an expected value;
    // the loop has to ask with isnan.
    const double no = std::numeric_limits<double>::quiet_NaN();
    // Blanks around the number and a bare closing point are accepted, as in " 12. ". A group
    // separator after the point is refused, and so is "12.5" when the point is a comma, because
    // "." is then neither separator.
    const Case cases[] = {
        {u'.', u',', "1,234.50", 1234.5}, {u'.', u',', " 12. ", 12},     {u'.', u',', "-0.01", -0.01},
        {u'.', u',', ".5", 0.5},          {u'.', u',', "12.5,0", no},    {u'.', u',', "1.2.3", no},
        {u'.', u',', "", no},             {u'.', u',', "abc", no},       {u',', QChar(0x00A0), "1\u00A0234,56", 1234.56},
        {u',', QChar(0x00A0), "12.5", no}, {u',', QChar(), "1234,5", 1234.5},
    };
    for (const Case& c : cases) {
        t::setDecimalSeparator(c.point);
        t::setGroupSeparator(c.group);
        const QString text = QString::fromUtf8(c.text);
        if (std::isnan(c.value))
            EXPECT_EQ(errorNumberOf([&] { t::systemNumber(text); }), platform::errnum::TYPE_MISMATCH) << c.text;
        else
            EXPECT_EQ(t::systemNumber(text), c.value) << c.text;
    }
}

TEST_F(FormatTest, GeneralAndPlainForms) {
    // Both forms keep fifteen significant digits. The general one changes to an exponent at 1E+15
    // and at 1E-05, while the plain one writes every digit out and drops the zero before the
    // point: 0.75 becomes .75.
    struct Case {
        double value;
        const char* general;
        const char* plain;
    };
    // 999999999999999.9 has sixteen digits; cut to fifteen it carries over to 1E+15, so the choice
    // of form follows the rounded value.
    const Case cases[] = {
        {0.75, "0.75", ".75"},
        {-0.5, "-0.5", "-.5"},
        {-0.25, "-0.25", "-.25"},
        {3, "3", "3"},
        {1024, "1024", "1024"},
        {1.5, "1.5", "1.5"},
        {12.5, "12.5", "12.5"},
        {9.375, "9.375", "9.375"},
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {0.1 + 0.2, "0.3", ".3"},
        {2.0 / 3, "0.666666666666667", ".666666666666667"},
        {1234567.891, "1234567.891", "1234567.891"},
        {123456789012345, "123456789012345", "123456789012345"},
        {999999999999999.9, "1E+15", "1000000000000000"},
        {1e15, "1E+15", "1000000000000000"},
        {1.5e20, "1.5E+20", "150000000000000000000"},
        {0.0001, "0.0001", ".0001"},
        {0.00001, "1E-05", ".00001"},
        {-1.25e-7, "-1.25E-07", "-.000000125"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t::general(c.value), QString::fromLatin1(c.general)) << c.value;
        EXPECT_EQ(t::plain(c.value), QString::fromLatin1(c.plain)) << c.value;
    }
}

TEST_F(FormatTest, DateAndTimePatterns) {
    const QDate d(2010, 1, 28);
    const QTime tm(9, 5, 7);
    EXPECT_EQ(t::formatDate(d, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2010-01-28"));
    EXPECT_EQ(t::formatDate(d, QStringLiteral("ddmmyy")), QStringLiteral("280110"));
    EXPECT_EQ(t::formatDate(QDate(2009, 12, 5), QStringLiteral("ddmmyy")), QStringLiteral("051209"));
    EXPECT_EQ(t::formatTime(tm, QStringLiteral("hh-mm-ss")), QStringLiteral("09-05-07"));
    EXPECT_EQ(t::formatTime(QTime(14, 5, 9), QStringLiteral("hh:mm:ss")), QStringLiteral("14:05:09"));
    // "mm" is the month after "dd" but the minutes after "h", and a single "h" prints no leading
    // zero.
    EXPECT_EQ(t::formatDateTime(QDateTime(d, tm), QStringLiteral("dd/mm/yyyy h:mm")), QStringLiteral("28.01.2010 9:05"));
    EXPECT_EQ(t::formatDateTime(QDateTime(d, tm), QStringLiteral("yyyy-mm-dd hh:mm:ss")),
              QStringLiteral("2010-01-28 09:05:07"));
}

class TextFileTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so every test starts with an empty
    // folder, which is removed together with the object.
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(TextFileTest, WritesWindows1251WithCrLf) {
    const QString path = file("jrn.csv");
    t::appendLine(path, QStringLiteral("Чек № 5; ёЁ €"));
    t::appendLines(path, {QStringLiteral("中😀x"), QString()});
    EXPECT_EQ(readBytes(path), QByteArray("\xD7\xE5\xEA \xB9 5; \xB8\xA8 \x88\r\n"
                                          "??x\r\n"
                                          "\r\n"));
    // The closing CR LF adds no fourth line; the empty third one is the empty string written
    // above. The question marks do not turn back into the lost characters.
    EXPECT_EQ(t::readLines(path),
              QStringList({QStringLiteral("Чек № 5; ёЁ €"), QStringLiteral("??x"), QString()}));
}

TEST_F(TextFileTest, ReadsLfAndCrLfLines) {
    const QString path = file("in.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both kinds of line end in one file, and a last line with none, which must still be returned.
    f.write("\xCA\xE0\xF1\xF1\xE0\r\nsecond\nlast");
    f.close();
    EXPECT_EQ(t::readLines(path), QStringList({QStringLiteral("Касса"), QStringLiteral("second"), QStringLiteral("last")}));
}

TEST_F(TextFileTest, WriteFileAtomicReplacesOlderFileAndLeavesNoTmp) {
    const QString path = file("GIN1_7_280110_3.grr");
    t::writeFileAtomic(path, {QStringLiteral("old"), QStringLiteral("old")});
    t::writeFileAtomic(path, {QStringLiteral("3"), QStringLiteral("\"Товар\",.75")});
    EXPECT_EQ(readBytes(path), QByteArray("3\r\n\"\xD2\xEE\xE2\xE0\xF0\",.75\r\n"));
    // The listing shows every file in the folder, so a forgotten temporary file under any name
    // would fail this too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("GIN1_7_280110_3.grr")}));
}

TEST_F(TextFileTest, TextWriterEmptiesAnOldTmpAndCommitReplaces) {
    const QString tmp = file("a.tmp");
    const QString fin = file("a.grr");
    // Two stale lines against one new line: if the writer appended or did not empty the file, the
    // rest would show in the result.
    t::appendLines(tmp, {QStringLiteral("stale"), QStringLiteral("stale")});
    t::appendLine(fin, QStringLiteral("older"));
    {
        t::TextWriter w(tmp);
        w.writeLine(QStringLiteral("new"));
        // The file is closed before commitTemp puts it in place by its name, so the line has left
        // the writer by then.
        w.close();
        EXPECT_FALSE(w.isOpen());
    }
    t::commitTemp(tmp, fin);
    EXPECT_EQ(readBytes(fin), QByteArray("new\r\n"));
    EXPECT_FALSE(QFile::exists(tmp));
}

TEST_F(TextFileTest, MissingFolderThrowsAndLeavesNoFile) {
    const QString path = file("nofolder/err_report.txt");
    struct Case {
        const char* what;
        // Each lambda has a type of its own; std::function lets them share one table.
        std::function<void()> call;
    };
    const Case cases[] = {
        {"appendLine", [&] { t::appendLine(path, QStringLiteral("x")); }},
        {"writeFileAtomic", [&] { t::writeFileAtomic(path, {QStringLiteral("x")}); }},
        {"TextWriter", [&] { t::TextWriter w(path); }},
        {"readLines", [&] { t::readLines(path); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // ADD_FAILURE records the miss and goes on, so the remaining calls are still tried.
            ADD_FAILURE() << c.what << " did not throw";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), platform::errnum::PATH_NOT_FOUND) << c.what;
            EXPECT_TRUE(e.description().contains(path)) << c.what << ": " << e.description().toStdString();
        }
    }
    // The missing folder must not be created on the way either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // An absent file in an existing folder has a different number from an absent folder.
    EXPECT_EQ(errorNumberOf([&] { t::readLines(file("absent.txt")); }), platform::errnum::FILE_NOT_FOUND);
}

TEST_F(TextFileTest, FailedWritesAreReportedAndCleanedUp) {
    // The final name taken by a folder: the rename fails and the .tmp goes.
    const QString taken = file("taken.grr");
    ASSERT_TRUE(QDir().mkdir(taken));
    EXPECT_EQ(errorNumberOf([&] { t::writeFileAtomic(taken, {QStringLiteral("x")}); }),
              platform::errnum::PERMISSION_DENIED);
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_FALSE(QFile::exists(taken + QStringLiteral(".tmp")));
    // A full device.
    EXPECT_EQ(errorNumberOf([] { t::appendLine(QStringLiteral("/dev/full"), QStringLiteral("x")); }),
              platform::errnum::DEVICE_IO);
}

// Every operation of a safe write failing in turn (open, each write, flush,
// rename): the older file stays whole and no ".tmp" is left; the clean run
// replaces it.
TEST_F(TextFileTest, ASafeWriteFailingAtAnyStepKeepsTheOlderFile) {
    const QString path = file("x.grr");
    testsupport::FaultSweep sweep;
    // Runs before each pass and puts the old content back, because the pass without a fault
    // replaces it.
    sweep.arrange = [&] {
        QFile::remove(path);
        t::writeFileAtomic(path, {QStringLiteral("old")});
    };
    sweep.seam = [] () -> platform::FaultSeam& { return platform::context().fileSeam; };
    // The error is expected and dropped here; the state of the folder is what the check judges. An
    // exception of another type would still get out.
    sweep.act = [&] {
        try {
            t::writeFileAtomic(path, {QStringLiteral("new 1"), QStringLiteral("new 2")});
        } catch (const platform::Error&) {
        }
    };
    sweep.check = [&](const testsupport::SweepStep& step) {
        // failAt is zero for the clean run and otherwise tells which operation fails.
        EXPECT_EQ(readBytes(path), step.failAt ? QByteArray("old\r\n") : QByteArray("new 1\r\nnew 2\r\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("x.grr")}));
        // Proves that the planned fault was really reached; otherwise a pass without any failure
        // could look like a kept file.
        EXPECT_EQ(step.tripped, step.failAt > 0);
    };
    // A lower bound keeps a sweep that ended too early from passing.
    EXPECT_GE(sweep.run(), 4);
}

// An append that fails at any step leaves the file as it was (no partial
// line for the next one to glue to); a file it would have made is not left.
TEST_F(TextFileTest, AFailedAppendLeavesTheFileAsItWas) {
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing file" : "new file");
        const QString path = file("jrn.csv");
        testsupport::FaultSweep sweep;
        sweep.arrange = [&] {
            QFile::remove(path);
            // Without this line the append has to create the file, and taking it back then means
            // removing it.
            if (existed) t::appendLine(path, QStringLiteral("12:00:00;1;first"));
        };
        sweep.seam = [] () -> platform::FaultSeam& { return platform::context().fileSeam; };
        sweep.act = [&] {
            try {
                t::appendLines(path, {QStringLiteral("12:00:01;1;second"), QStringLiteral("third")});
            } catch (const platform::Error&) {
            }
        };
        sweep.check = [&](const testsupport::SweepStep& step) {
            const QByteArray before = existed ? QByteArray("12:00:00;1;first\r\n") : QByteArray();
            if (step.failAt) {
                EXPECT_EQ(QFileInfo::exists(path), existed);
                // readBytes records a failure when it cannot open the file, so it is not called
                // where the file must be absent.
                if (existed) {
                    EXPECT_EQ(readBytes(path), before);
                }
            } else {
                EXPECT_EQ(readBytes(path), before + "12:00:01;1;second\r\nthird\r\n");
            }
        };
        // The exact count holds for both states, so an added or lost file operation in the append
        // shows up here.
        EXPECT_EQ(sweep.run(), 3);
    }
}

// A real short write: the file-size limit stops the append half way.
TEST_F(TextFileTest, AnAppendCutByTheFileSizeLimitIsTakenBack) {
    const QString path = file("err_report.txt");
    t::appendLine(path, QStringLiteral("before"));
    // The size limit belongs to the process and cannot be raised again by an ordinary one, so only
    // a child takes it on.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // "before" with CR LF fills 8 of the 12 bytes, so 4 of the 42 new bytes fit before the
        // write stops. With SIGXFSZ ignored the write returns an error instead of ending the
        // child.
        struct rlimit lim {12, 12};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // The child answers through its exit code, 0 for a reported error and 1 for none. It
        // leaves with _exit so that the fixture's destructor does not delete the folder the parent
        // still needs.
        try {
            t::appendLine(path, QString(40, u'L'));
        } catch (const platform::Error&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut append did not fail";
    EXPECT_EQ(readBytes(path), QByteArray("before\r\n"));
    // The next line starts cleanly after the first. At 15 bytes the file is now past the child's
    // limit, which did not touch the parent.
    t::appendLine(path, QStringLiteral("after"));
    EXPECT_EQ(readBytes(path), QByteArray("before\r\nafter\r\n"));
}
