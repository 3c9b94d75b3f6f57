// A "Provider=SQLOLEDB.1" string read into a FreeTDS login.
#include "platform/db/serverstring.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// Each row runs through both steps, parseServerString and then freeTdsConnectionString, and is
// compared as one whole text. That fixes the output order as Driver, Server, Port, Database, UID,
// PWD and the two constant items, however the input is ordered. An item the input lacks is left
// out, as Database is in the "tcp:" row.
TEST(ServerString, ItemsInAnyOrderAndCaseBecomeTheFreeTdsString) {
    // A value is unquoted on the way in and braced on the way out only where needed.
    // Password="a;b""c" is read as a;b"c and written as {a;b"c}, since a bare ';' would end the
    // item. ' x}y ' keeps its outer blanks and doubles the brace, giving { x}}y }, while 'p w'
    // needs no braces. Blanks around an unquoted value are dropped.
    struct Case {
        const char* name;
        const char* oledb;
        const char* odbc;
    } cases[] = {
        {"as the dialog writes it",
         "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=shop-srv;Initial Catalog=shop;User ID=kassa;"
         "Password=pw1",
         "Driver={FreeTDS};Server=shop-srv;Database=shop;UID=kassa;PWD=pw1;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"other order, other case, blanks",
         "Provider=SQLOLEDB.1; password = pw1 ;USER ID=kassa; initial catalog=shop ;DATA SOURCE= shop-srv ",
         "Driver={FreeTDS};Server=shop-srv;Database=shop;UID=kassa;PWD=pw1;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"a port",
         "Provider=SQLOLEDB.1;Data Source=10.1.2.3,1499;Initial Catalog=shop;User ID=sa;Password=x",
         "Driver={FreeTDS};Server=10.1.2.3;Port=1499;Database=shop;UID=sa;PWD=x;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"tcp: and a port with blanks",
         "Provider=SQLOLEDB.1;Data Source=tcp:shop-srv , 1433;User ID=sa;Password=x",
         "Driver={FreeTDS};Server=shop-srv;Port=1433;UID=sa;PWD=x;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"a named instance",
         "Provider=SQLOLEDB.1;Data Source=shop-srv\\SQLEXPRESS;Initial Catalog=shop;User ID=sa;Password=x",
         "Driver={FreeTDS};Server=shop-srv\\SQLEXPRESS;Database=shop;UID=sa;PWD=x;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"quoted values",
         "Provider=SQLOLEDB.1;Data Source=\"shop-srv\";Initial Catalog='Магазин №1';User ID=\"kassa\";Password='p w'",
         "Driver={FreeTDS};Server=shop-srv;Database=Магазин №1;UID=kassa;PWD=p w;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"a password with ';' and a doubled quote in quotes",
         "Provider=SQLOLEDB.1;Password=\"a;b\"\"c\";User ID=sa;Data Source=srv",
         "Driver={FreeTDS};Server=srv;UID=sa;PWD={a;b\"c};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"a password with braces and blanks at its ends",
         "Provider=SQLOLEDB.1;Data Source=srv;User ID=sa;Password=' x}y '",
         "Driver={FreeTDS};Server=srv;UID=sa;PWD={ x}}y };TDS_Version=7.4;ClientCharset=UTF-8"},
        {"synonyms and items of no use here",
         "Provider=SQLOLEDB.1;Server=srv;Database=shop;UID=sa;PWD=x;Auto Translate=True;Packet Size=4096;"
         "Integrated Security=False",
         "Driver={FreeTDS};Server=srv;Database=shop;UID=sa;PWD=x;TDS_Version=7.4;ClientCharset=UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are decoded as UTF-8 because one row has a Cyrillic database name.
        EXPECT_EQ(freeTdsConnectionString(parseServerString(QString::fromUtf8(c.oledb))), QString::fromUtf8(c.odbc));
    }
}

// Both spellings of the item count, in either case.
TEST(ServerString, TheLoginTimeoutIsTheStringsConnectTimeoutElseFifteenSeconds) {
    EXPECT_EQ(parseServerString("Provider=SQLOLEDB.1;Data Source=srv").loginTimeout, 15);
    EXPECT_EQ(parseServerString("Provider=SQLOLEDB.1;Data Source=srv;Connect Timeout=4").loginTimeout, 4);
    EXPECT_EQ(parseServerString("Provider=SQLOLEDB.1;Data Source=srv;connection timeout=30").loginTimeout, 30);
    // Zero is not passed on as a timeout of its own; it gives the same 15 as a missing item.
    EXPECT_EQ(parseServerString("Provider=SQLOLEDB.1;Data Source=srv;Connect Timeout=0").loginTimeout, 15);
    // Text that is no number falls back to the default as well, without an error.
    EXPECT_EQ(parseServerString("Provider=SQLOLEDB.1;Data Source=srv;Connect Timeout=abc").loginTimeout, 15);
}

// The refusal depends on the value and not on the item being there: "Integrated Security=False"
// passes in the first test, while SSPI, true and Trusted_Connection=Yes are refused here.
TEST(ServerString, IntegratedSecurityAndAStringWithoutServerAreRefused) {
    const char* refused[] = {
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=shop;Data Source=srv",
        "Provider=SQLOLEDB.1;Data Source=srv;Trusted_Connection=Yes",
        "Provider=SQLOLEDB.1;Data Source=srv;integrated security=true",
    };
    for (const char* s : refused) {
        SCOPED_TRACE(s);
        try {
            parseServerString(s);
            // FAIL leaves the whole test function, so the strings after an accepted one are not
            // tried.
            FAIL();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), platform::errnum::E_FAIL);
            // The description has to name both the refused item and the User ID item, whichever
            // spelling the string used.
            EXPECT_TRUE(e.description().contains("Integrated Security"));
            EXPECT_TRUE(e.description().contains("User ID"));
        }
    }
    // No server at all, an empty name before the comma, and a port above 65535, the highest TCP
    // port. Only the type of the error is checked for these.
    for (const char* s : {"Provider=SQLOLEDB.1;Initial Catalog=shop", "Provider=SQLOLEDB.1;Data Source=,1433",
                          "Provider=SQLOLEDB.1;Data Source=srv,99999"}) {
        SCOPED_TRACE(s);
        EXPECT_THROW(parseServerString(s), platform::Error);
    }
}

// A driver's message hides the password where it stands whole, and only there.
TEST(ServerString, DriverMessagesHideShortPasswordsOnlyInTheirOwnPlace) {
    // Whole means that no letter of the password touches another letter outside it. With "a" the
    // quoted 'a' is hidden but the letters of 'kassa' stay; with "ver" the word "Server" stays,
    // yet a lone "ver" is hidden even outside a password item. An empty password must change
    // nothing, though an empty text can be found at every position.
    struct {
        const char* password;
        const char* text;
        const char* want;
    } cases[] = {
        {"p", "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist",
         "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"},
        {"p", "Driver={FreeTDS};Server=srv;UID=kassa;PWD=p;TDS_Version=7.4",
         "Driver={FreeTDS};Server=srv;UID=kassa;PWD=***;TDS_Version=7.4"},
        {"a", "Login failed for user 'kassa' with password 'a'. Adaptive Server is unavailable",
         "Login failed for user 'kassa' with password '***'. Adaptive Server is unavailable"},
        {"ver", "Adaptive Server connection failed (server ver), Password=ver;",
         "Adaptive Server connection failed (server ***), Password=***;"},
        {"Pw;secret", "bad login Pw;secret.", "bad login ***."},
        {"-1-", "x-1-y", "x***y"},  // a password without letters at its edges is whole anywhere
        {"", "Password=;PWD=", "Password=;PWD="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskPassword(QString::fromUtf8(c.text), QString::fromUtf8(c.password)), QString::fromUtf8(c.want))
            << c.password << " in " << c.text;
}

}  // namespace
