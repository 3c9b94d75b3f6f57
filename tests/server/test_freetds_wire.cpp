// What FreeTDS puts on the wire for the program's statements, seen by a TDS
// listener of the test's own on the loopback address.
#include "platform/db/connection.h"
#include "platform/db/odbc.h"
#include "platform/db/recordset.h"
#include "platform/db/serverstring.h"
#include "tds_listener.h"

#include <QDate>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;
using platform::Error;
using platform::db::Connection;
namespace errnum = platform::errnum;

namespace {

constexpr int kTimeout = 2;  // the test's statement timeout, seconds

QString serverString(int port, const QString& password) {
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=kassa;"
                          "Password=%2;Connect Timeout=3")
        .arg(port)
        .arg(password);
}

class FreeTdsWire : public ::testing::Test {
protected:
    void SetUp() override {
        platform::db::OdbcDriverForTests d;
        d.connectionString = platform::db::freeTdsConnectionString;
        d.statementTimeoutSeconds = kTimeout;
        platform::db::setOdbcDriverForTests(d);
    }
    void TearDown() override { platform::db::setOdbcDriverForTests(std::nullopt); }

    // The RPC request that carries the statement.
    TdsListener::Request requestOf(const QString& sql) const {
        for (const auto& r : server.requests())
            for (const auto& p : r.parameters)
                if (p.text == sql) return r;
        ADD_FAILURE() << "not sent: " << sql.toStdString();
        return {};
    }

    TdsListener server;
};

TEST_F(FreeTdsWire, TextParametersGoOutAsUnicode) {
    Connection c;
    c.open(serverString(server.port(), "p"));
    const QString sql = "select point_number from point where name_point=?";
    platform::db::Recordset rs;
    rs.open(sql, c, {QStringLiteral("Кафе «Колосок»")});
    const QString update = "update point set name_point=?, saldo=?, closed=?, address=?, card_number=? "
                           "where point_number=? and date_utv=?";
    c.execute(update, {QStringLiteral("Покупатель Иванов"), 12.25, true, QVariant(), QString(), 2,
                       QDate(2026, 12, 19)});

    const auto look = requestOf("select point_number from point where name_point=@P1");
    ASSERT_EQ(look.parameters.size(), 4);  // handle, declarations, statement, the value
    EXPECT_EQ(look.parameters[1].text, "@P1 NVARCHAR(14)");
    EXPECT_EQ(look.parameters[3].type, 0xe7);  // NVARCHAR
    EXPECT_EQ(look.parameters[3].text, "Кафе «Колосок»");

    const auto up = requestOf("update point set name_point=@P1, saldo=@P2, closed=@P3, address=@P4, card_number=@P5 "
                              "where point_number=@P6 and date_utv=@P7");
    ASSERT_EQ(up.parameters.size(), 10);
    EXPECT_EQ(up.parameters[1].text,
              "@P1 NVARCHAR(17),@P2 FLOAT,@P3 BIT,@P4 NVARCHAR(1),@P5 NVARCHAR(1),@P6 INT,@P7 DATE");
    EXPECT_EQ(up.parameters[3].text, "Покупатель Иванов");
    EXPECT_TRUE(up.parameters[6].null);    // a Null stays Null
    EXPECT_FALSE(up.parameters[7].null);   // an empty text stays a text
    EXPECT_EQ(up.parameters[7].type, 0xe7);
    for (const auto& r : server.requests())
        for (const auto& p : r.parameters) EXPECT_NE(p.type, 0xa7) << "VARCHAR: " << p.text.toStdString();
}

TEST_F(FreeTdsWire, AStatementTheServerNeverAnswersEndsAtTheTimeout) {
    Connection c;
    c.open(serverString(server.port(), "\"Pw;secret\""));
    server.stopAnsweringAt("never_answered");
    QElapsedTimer t;
    t.start();
    try {
        c.execute("select 1 as never_answered");
        ADD_FAILURE() << "answered";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errnum::E_FAIL) << e.description().toStdString();  // the reconnect's failure
        EXPECT_FALSE(e.description().contains("secret"));
    }
    EXPECT_GE(t.elapsed(), kTimeout * 1000 - 200);
    EXPECT_LT(t.elapsed(), kTimeout * 1000 + 900);  // not twice the time, waiting for the cancel's answer
    const auto sent = server.requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().packetType, 0x06);  // the cancel, within the time
}

// A commit carries no statement of its own: the connection's timeout bounds it.
TEST_F(FreeTdsWire, ACommitTheServerNeverAnswersFailsWithinTheTimeout) {
    Connection c;
    c.open(serverString(server.port(), "p"));
    c.beginTrans();
    c.execute("update point set closed=0");
    server.stopAnsweringAt("");  // from the next request on
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(c.commitTrans(), Error);
    EXPECT_LT(t.elapsed(), kTimeout * 1000 + 900);
    EXPECT_EQ(c.firstErrorNumber(), errnum::E_FAIL);
}

// Driver messages keep their words when the password is short: it is hidden
// only where it stands whole.
TEST_F(FreeTdsWire, DriverMessagesKeepTheirWordsBesideAShortPassword) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int closedPort = ntohs(a.sin_port);
    ::close(s);  // nothing listens there
    for (const char* password : {"p", "a", "ver"}) {
        SCOPED_TRACE(password);
        Connection c;
        try {
            c.open(serverString(closedPort, password));
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errnum::E_FAIL);
            EXPECT_TRUE(e.description().contains("[FreeTDS][SQL Server]Unable to connect: Adaptive Server is "
                                                 "unavailable or does not exist"))
                << e.description().toStdString();
            EXPECT_FALSE(e.description().contains("***")) << e.description().toStdString();
        }
    }
}

}  // namespace
