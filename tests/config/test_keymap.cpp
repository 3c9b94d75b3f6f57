// The key-to-barcode map: loading, binding with its refusals, removal,
// SaveData all or nothing; and its three printouts read from what they place.
#include "config/keyboardreports.h"
#include "config/keymap.h"
#include "core/errortrap.h"
#include "core/program.h"
#include "fixtures/shop_folder.h"
#include "platform/keys/virtualkeys.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;
using config::KeyMap;
using core::LocalConnection;
using platform::keys::KeyCaption;

namespace {

// Both names must match the demo back office letter for letter, as they are compared with dialog
// texts, tooltips and printed names taken from there.
const QString kJuice = QStringLiteral("Сок яблочный «Садочок» 0,2 л");  // 4821011000010
const QString kJuice1l = QStringLiteral("Сок яблочный «Садочок» 1 л");   // 48210010

// The stored map: "caption=barcode" in table order.
QString stored() {
    platform::db::Recordset rs;
    rs.open("select KeyDescribe, Barcode, Keycode from keyboard order by Keyboard_number", LocalConnection());
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) out << rs.value(0).toString() + '=' + rs.value(1).toString();
    return out.join(' ');
}

// The map as the window's buttons hold it: "index=tag".
QString tags(const KeyMap& m) {
    QStringList out;
    // Indexes follow the keyboard's rows: Q is 0, [ is 10, L is 20 and Space is 33. Unbound keys
    // are left out, so an empty map gives an empty string.
    for (int i = 0; i < 34; ++i)
        if (m.keys[i].bound()) out << QString::number(i) + '=' + m.keys[i].tag;
    return out.join(' ');
}

// The tests compare the map in memory through tags(), the table through stored() and the boxes
// through dialogs. The keyboard table has no rows at the start, so a test that needs stored
// bindings inserts them or saves a map first.
class KeyMapTest : public ShopFolder {
protected:
    // Binds through the input box with the confirmation.
    void bind(KeyMap& m, int index, const QString& code, const QString& name) {
        dialogs.expectInput(code);
        dialogs.expect("Штрих-код " + code + " соответствует товару \"" + name + "\"");
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(m.Bind(index));
    }
};

TEST_F(KeyMapTest, BindingRefusals) {
    const QString unknown = QStringLiteral(
        "Не найдено соответствий какого-либо товара данному штрих-коду.\rПожалуйста, убедитесь в том, что в "
        "справочнике товаров ЖЕВ существует данный штрих-код.");
    // The code 4821011000011 differs from a known one in its last digit and must not pass for it.
    // 48210010000100 has 14 characters, one over the limit named in its box.
    struct {
        std::optional<QString> answer;
        QString box;  // empty: none
    } cases[] = {
        {std::nullopt, {}},  // Cancel
        {"   ", {}},
        {QString::fromUtf8("\u00A0\t"), unknown},  // blanks alone are dropped
        {"2500001000000", "Весовой товар за кнопками не закрепляется."},
        {"2800000000011", "Это дисконтная карта, а не товар. За кнопками не закрепляется."},
        {"4821011000011", unknown},
        {"48210010000100", "Штрих-код длиннее 13 символов за кнопками не закрепляется."},
    };
    // One map serves the whole table of cases, so a refusal that left something on a key would
    // show in the tags() check. A case without a box queues none, so it must be turned down in
    // silence.
    KeyMap m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or("Cancel").toStdString());
        dialogs.expectInput(c.answer);
        if (!c.box.isEmpty()) dialogs.expect(Message{c.box, "", Buttons::OK, Icon::None}, Answer::OK);
        EXPECT_FALSE(m.Bind(20));
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(tags(m), "");
    }
    // A known code binds in the window only; the table waits for SaveData.
    dialogs.expectInput(" 4821011000010 ");
    dialogs.expect(Message{"Штрих-код 4821011000010 соответствует товару \"" + kJuice + "\"", "", Buttons::OK,
                           Icon::None},
                   Answer::OK);
    EXPECT_TRUE(m.Bind(20));
    EXPECT_EQ(tags(m), "20=4821011000010");
    EXPECT_EQ(m.keys[20].tooltip, kJuice);
    EXPECT_EQ(stored(), "");
}

// Key 10 is asked for without a code, so the prompt starts at the request; for key 33 a sentence
// naming the goods comes first.
TEST_F(KeyMapTest, ThePromptNamesTheKeyAndItsGoods) {
    EXPECT_EQ(KeyMap::BindingPrompt(10, {}),
              "Введите новый штрих-код с помощью сканера.\rЭтот штрих-код будет закреплен за клавишей \"[\"");
    EXPECT_EQ(KeyMap::BindingPrompt(33, "4821011000010"),
              "В настоящее время за данной кнопкой закреплен товар \"" + kJuice +
                  "\" со штрих-кодом 4821011000010\r\rВведите новый штрих-код с помощью сканера.\rЭтот штрих-код "
                  "будет закреплен за клавишей \"Space\"");
}

// The first save fills the empty table with 34 rows though one key is bound. The second has to
// find those rows again: if it added its own, stored() would list 68 entries.
TEST_F(KeyMapTest, FirstSaveMakesEveryRowInKeyOrderLaterSavesOnlyBarcodes) {
    KeyMap m;
    m.Load();
    bind(m, 0, "4821011000010", kJuice);
    ASSERT_TRUE(m.SaveData());
    QStringList want;
    for (int i = 0; i < 34; ++i) want << KeyCaption(i) + '=' + (i == 0 ? "4821011000010" : "");
    EXPECT_EQ(stored(), want.join(' '));
    platform::db::Recordset rs;
    rs.open("select Keycode from keyboard order by Keyboard_number", LocalConnection());
    for (int i = 0; i < 34; ++i, rs.moveNext()) EXPECT_EQ(rs.value(0).toInt(), platform::keys::IndexToKeycode(i));

    KeyMap again;
    again.Load();
    EXPECT_EQ(tags(again), "0=4821011000010");
    bind(again, 33, "48210010", kJuice1l);
    ASSERT_TRUE(again.SaveData());
    want[33] = "Space=48210010";
    EXPECT_EQ(stored(), want.join(' '));
}

// L is stored before Q, so row order and key order differ. Load trims the blanks around L's code
// and leaves Q unbound, as no goods are known under 4600000000000.
TEST_F(KeyMapTest, ABarcodeTheBackOfficeDroppedIsWrittenBackEmpty) {
    LocalConnection().execute("insert into keyboard (Keycode, Barcode, KeyDescribe) values (76, ' 4821011000010 ', 'L'),"
                              " (81, '4600000000000', 'Q')");
    KeyMap m;
    m.Load();
    EXPECT_EQ(tags(m), "20=4821011000010");
    ASSERT_TRUE(m.SaveData());
    // The two rows keep their places and Q's barcode is overwritten with an empty string. The
    // blank after "Q=" is the separator before a further row, so rows for the missing keys were
    // added behind these.
    EXPECT_TRUE(stored().startsWith("L=4821011000010 Q= ")) << stored().toStdString();
}

// Code 49 is the digit 1, which is not among the 34 keys. Load gives up at that row: L, read
// before it, stays bound, and Q is not reached although its barcode is known.
TEST_F(KeyMapTest, AnUnknownStoredKeyStopsTheLoadThere) {
    LocalConnection().execute("insert into keyboard (Keycode, Barcode, KeyDescribe) values (76, '4821011000010', 'L'),"
                              " (49, '4821011000010', '1'), (81, '4821011000010', 'Q')");
    dialogs.expect("Индекс выходит за пределы допустимого диапазона");
    KeyMap m;
    m.Load();
    EXPECT_EQ(tags(m), "20=4821011000010");
    EXPECT_TRUE(folder->lastErrorRecord().contains("frmKeyboard: Form_Load"));
}

TEST_F(KeyMapTest, Removal) {
    KeyMap m;
    // An unbound key asks nothing.
    EXPECT_FALSE(m.Remove(5));
    bind(m, 5, "4821011000010", kJuice);
    const Message question{"В настоящее время за кнопкой \"Y\" закреплен товар \"" + kJuice +
                               "\" со штрих-кодом 4821011000010\r\rВы действительно хотите удалить привязку штрихкода "
                               "к этой кнопке?",
                           "Удаление привязки штрихкода к кнопке", Buttons::YesNo, Icon::Question};
    // Gives the key a row, without which the check below that Yes empties it would have nothing to
    // look at.
    ASSERT_TRUE(m.SaveData());
    dialogs.expect(question, Answer::No);
    EXPECT_FALSE(m.Remove(5));
    EXPECT_EQ(tags(m), "5=4821011000010");
    // Yes writes the key's row empty at once.
    dialogs.expect(question, Answer::Yes);
    EXPECT_TRUE(m.Remove(5));
    EXPECT_EQ(tags(m), "");
    // The blanks tie the match to a whole entry: a row still bound would read " Y=4821011000010 "
    // and not match.
    EXPECT_TRUE(stored().contains(" Y= "));
    // A key never saved has no row: only its binding in the window goes.
    LocalConnection().execute("delete from keyboard");
    bind(m, 5, "4821011000010", kJuice);
    dialogs.expect(question, Answer::Yes);
    EXPECT_TRUE(m.Remove(5));
    EXPECT_EQ(tags(m), "");
    EXPECT_EQ(stored(), "");
}

// Repeats SaveData with faults at different steps and requires the old table or the new one,
// nothing between. The old one reads "Q=4821011000010 W=48210010"; the new one has 34 entries with
// Q and Space bound and W empty.
TEST_F(KeyMapTest, SaveDataWritesAllOrNothing) {
    dialogs.lenient = true;
    std::unique_ptr<KeyMap> m;
    QString before;
    FaultSweep sweep;
    sweep.arrange = [&] {
        arrange();
        // Half the map was saved before; this save binds one more key and clears another.
        LocalConnection().execute("insert into keyboard (Keycode, Barcode, KeyDescribe) values (81, '4821011000010', "
                                  "'Q'), (87, '48210010', 'W')");
        // The map is built again for each run, because arrange() replaces the database it was
        // loaded from. Its keys are then set directly, which needs no dialog answers.
        m = std::make_unique<KeyMap>();
        m->Load();
        m->keys[1] = {};
        m->keys[33] = {"4821011000027", "x"};
        before = stored();
    };
    sweep.seam = []() -> platform::FaultSeam& { return LocalConnection().faults(); };
    bool saved = false;
    sweep.act = [&] { saved = m->SaveData(); };
    // Key order is also table order here: the stored rows are keys 0 and 1, and the rows that a
    // save adds come behind them.
    QStringList after;
    for (int i = 0; i < 34; ++i)
        after << KeyCaption(i) + '=' + (i == 0 ? "4821011000010" : i == 33 ? "4821011000027" : "");
    sweep.check = [&](const SweepStep& step) {
        const QString now = stored();
        EXPECT_TRUE(now == before || now == after.join(' ')) << now.toStdString();
        EXPECT_EQ(saved, now == after.join(' '));
        if (!saved) {
            // The same map object is saved again, so a failed save must leave its bindings intact.
            EXPECT_TRUE(m->SaveData());  // a retry completes
            EXPECT_EQ(stored(), after.join(' '));
        }
    };
    // The count must reach 68, which is 34 keys times 2, so a sweep that ends early does not pass
    // unnoticed.
    EXPECT_GE(sweep.run(), 34 * 2);
}

// --- Printouts ---

class Printouts : public KeyMapTest {
protected:
    // The map lives only inside SetUp, so the printouts have to work from the saved table. The
    // name "x" must not turn up in print: the printed names come from the back office.
    void SetUp() override {
        KeyMapTest::SetUp();
        KeyMap m;
        m.keys[0] = {"4821011000010", "x"};   // Q
        m.keys[20] = {"48210010", "x"};       // L
        m.keys[22] = {"4821011000027", "x"};  // '
        m.keys[33] = {"4821011000034", "x"};  // Space
        ASSERT_TRUE(m.SaveData());
    }
    platform::report::Document run(config::KeyMapPrintout item) {
        auto r = config::MakeKeyMapPrintout(item);
        return platform::report::ReportRun(*r);
    }
};

TEST_F(Printouts, TheListInTableOrderAndByKeyCode) {
    auto unsorted = run(config::KeyMapPrintout::TovarUnsort);
    QStringList order;
    for (int i = 0; i < 34; ++i) order << KeyCaption(i);
    EXPECT_EQ(unsorted.texts("KeyDescribe"), order);
    EXPECT_EQ(unsorted.texts("Barcode")[0], "4821011000010");
    EXPECT_EQ(unsorted.texts("TovarName")[0], kJuice);
    EXPECT_EQ(unsorted.texts("TovarName")[1], "");  // unbound
    const auto* title = unsorted.item("Label1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Перечень товаров и их штрих-кодов, закрепленных за клавишами РС клавиатуры");
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(unsorted.item("TovarName")->rect.width(), 6095);
    EXPECT_EQ(unsorted.item("KeyDescribe")->rect.height(), 400);
    EXPECT_EQ(unsorted.pageSize.width() - 2 * unsorted.item("KeyDescribe")->rect.left(), 10200);  // printable width

    auto sorted = run(config::KeyMapPrintout::TovarSortedAlphavit);
    // Sorted means by key code, not by caption: Space is 32, the letters are 65 to 90, and the
    // punctuation runs from ; at 186 to ' at 222. Sorting by caption would put ' before the
    // letters.
    EXPECT_EQ(sorted.texts("KeyDescribe").join(' '), "Space A B C D E F G H I J K L M N O P Q R S T U V W X Y Z ; , . / [ ] '");
}

TEST_F(Printouts, TheStripWithAndWithoutEmptyCells) {
    auto all = run(config::KeyMapPrintout::Print80);
    EXPECT_EQ(all.texts("KeyDescribe").size(), 34);
    EXPECT_TRUE(all.continuous);

    auto bound = run(config::KeyMapPrintout::Print80woempty);
    EXPECT_EQ(bound.texts("KeyDescribe").join(' '), "Space L Q '");
    EXPECT_EQ(bound.texts("TovarName")[2], kJuice);
    EXPECT_EQ(bound.item("KeyDescribe", 0)->font.size, 14);  // "Space"
    EXPECT_EQ(bound.item("KeyDescribe", 1)->font.size, 28);
    const auto bars = bound.items("BarcodePicture");
    // The positions follow the caption order above: 1 is L with its 8 digits and 2 is Q with 13,
    // hence the two bar styles. The count is asserted first because the lines below index into the
    // list.
    ASSERT_EQ(bars.size(), 4);
    EXPECT_EQ(bars[1]->barcodeStyle, platform::report::BarcodeStyle::Ean8);
    EXPECT_EQ(bars[2]->barcodeStyle, platform::report::BarcodeStyle::Ean13);
    EXPECT_FALSE(bars[1]->barcode.isEmpty());
    EXPECT_TRUE(bound.items("BarcodeText").isEmpty());
}

TEST_F(Printouts, ACodeNoSymbologyTakesPrintsAsText) {
    // Bars need 8 or 13 digits with a correct check digit at the end. In 48210010 the first seven,
    // weighted 3 and 1 in turn, give 12+8+6+1+0+0+3 = 30, so the check digit is 0 and 48210011 is
    // turned down.
    struct {
        const char* code;
        bool bars;
    } cases[] = {{"48210010", true}, {"48210011", false}, {"4821011000010", true}, {"4821011000011", false},
                 {"482101100001", false}, {"4821A010", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(config::IsValidEan(c.code), c.bars) << c.code;

    // Twelve digits get no bars, yet the key still counts as bound: three of the four cells keep
    // their picture and this one prints its code as text.
    LocalConnection().execute("update keyboard set Barcode='482101100001' where KeyDescribe='L'");
    auto strip = run(config::KeyMapPrintout::Print80woempty);
    EXPECT_EQ(strip.items("BarcodePicture").size(), 3);
    EXPECT_EQ(strip.texts("BarcodeText"), QStringList{"482101100001"});
}

TEST_F(Printouts, TheKeyboardPicture) {
    // Space now holds a code without goods, and its label must look like that of an unbound key, a
    // bare line break.
    LocalConnection().execute("update keyboard set Barcode='4600000000000' where KeyDescribe='Space'");
    // Punctuation captions are found by their caption too.
    LocalConnection().execute("update keyboard set Barcode='4821011000010' where KeyDescribe in (';', ',', '[', '/')");
    auto picture = run(config::KeyMapPrintout::TovarAsKeyboard);
    EXPECT_EQ(picture.pages.size(), 1);
    EXPECT_GT(picture.pageSize.width(), picture.pageSize.height());  // landscape
    auto name = [&](int i) { return picture.item(config::Keyboard2::nameLabelName(i))->text; };
    auto key = [&](int i) { return picture.item(config::Keyboard2::keyLabelName(i)); };
    EXPECT_EQ(name(0), "\r\n" + kJuice);
    EXPECT_EQ(name(22), "\r\nСок апельсиновый «Садочок» 0,2 л");  // "'" by its code 222
    for (int i : {10, 21, 30, 32}) EXPECT_EQ(name(i), "\r\n" + kJuice) << i;
    EXPECT_EQ(name(1), "\r\n");
    EXPECT_EQ(name(33), "\r\n");  // goods the back office no longer knows
    EXPECT_EQ(key(10)->text, "[");
    EXPECT_TRUE(key(10)->font.bold);
    // Takes off key 0's own offset of 283 to get the edge the keys are measured from. Key 12, A,
    // then starts 992 to the right of it and 2693 - 142 = 2551 below the top of Q.
    const int x0 = key(0)->rect.left() - 283;
    EXPECT_EQ(key(12)->rect.topLeft(), QPoint(x0 + 992, key(0)->rect.top() + 2693 - 142));
    EXPECT_EQ(key(33)->rect.width(), 7512);
    EXPECT_EQ(picture.item(config::Keyboard2::nameLabelName(32))->rect.top(), key(32)->rect.top() + 425);
    EXPECT_EQ(picture.item(config::Keyboard2::nameLabelName(32))->rect.size(), QSize(1134, 1984));
}

// Without rows the label keeps its caption. A key that has a row but no goods differs: its label
// becomes a bare line break.
TEST_F(Printouts, BeforeTheFirstSaveThePictureKeepsItsCaptions) {
    LocalConnection().execute("delete from keyboard");
    auto picture = run(config::KeyMapPrintout::TovarAsKeyboard);
    EXPECT_EQ(picture.item(config::Keyboard2::nameLabelName(0))->text, "Q");
}

}  // namespace

namespace {

// The three printouts as PDF files, to be looked at, when BROVENAL_SHOTS names a folder.
TEST_F(Printouts, WrittenAsPdfWhenAsked) {
    // GTEST_SKIP returns from the test, so ordinary runs write no files and report it as skipped.
    const QString out = qEnvironmentVariable("BROVENAL_SHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "BROVENAL_SHOTS not set";
    platform::report::writePdf(run(config::KeyMapPrintout::TovarUnsort), out + "/Keyboard1.pdf");
    platform::report::writePdf(run(config::KeyMapPrintout::TovarAsKeyboard), out + "/Keyboard2.pdf");
    platform::report::writePdf(run(config::KeyMapPrintout::Print80), out + "/Keyboard3.pdf");
}

}  // namespace
