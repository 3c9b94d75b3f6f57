// A server that cannot be had, through FreeTDS on the loopback address only:
// each way of failing ends within the login timeout with the provider's
// generic failure, which the reconnect loop asks about as a lost connection.
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/db/connection.h"
#include "support/scripted_dialogs.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using platform::Error;
using platform::db::Connection;
namespace errnum = platform::errnum;

namespace {

constexpr int kTimeout = 2;  // the strings' Connect Timeout, seconds
const char* const kPassword = "Pw;secret";

QString serverString(const QString& host, int port) {
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=%1,%2;Initial Catalog=shop;"
                          "User ID=kassa;Password=\"%3\";Connect Timeout=%4")
        .arg(host)
        .arg(port)
        .arg(QString::fromLatin1(kPassword))
        .arg(kTimeout);
}

// A TCP socket on 127.0.0.1 with a port of its own.
class Loopback {
public:
    explicit Loopback(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listening) {
            EXPECT_EQ(::listen(fd_, 8), 0);
        }
    }
    ~Loopback() {
        if (closer_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            closer_.join();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    // Nothing there any more: the port refuses.
    void release() {
        ::close(fd_);
        fd_ = -1;
    }
    // Every connection is closed as soon as it is accepted.
    void closeEachAtOnce() {
        closer_ = std::thread([fd = fd_] {
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) return;
                ::close(c);
            }
        });
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread closer_;
};

struct Outcome {
    long number = 0;
    QString description;
    qint64 ms = 0;
};

Outcome openFails(const QString& cs) {
    Outcome o;
    Connection c;
    QElapsedTimer t;
    t.start();
    try {
        c.open(cs);
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        o.number = e.number();
        o.description = e.description();
        EXPECT_EQ(c.firstErrorNumber(), e.number());
    }
    o.ms = t.elapsed();
    EXPECT_FALSE(c.isOpen());
    return o;
}

void expectGenericFailure(const Outcome& o) {
    EXPECT_EQ(o.number, errnum::E_FAIL);
    EXPECT_FALSE(o.description.contains("secret")) << o.description.toStdString();
    EXPECT_TRUE(o.description.contains("127.0.0.1")) << o.description.toStdString();
    EXPECT_LT(o.ms, (kTimeout + 3) * 1000);  // never past the login timeout
}

const Message kQuestion{"Соединение с базой данных утеряно. Попытаться восстановить соединение?",
                        "Соединение прервано", Buttons::YesNo, Icon::Question};

// A read that loses its connection, whose reopening meets this server: the
// question again after each failed try, never a hang.
void expectReconnectQuestions(const QString& cs) {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    folder.createDatabase("ShopTmp.mdb", "CREATE TABLE t (t_number INTEGER PRIMARY KEY);");
    folder.openLocal();
    Connection& c = core::LocalConnection();
    c.setConnectionString(cs);
    c.faults().failAt(1, platform::Fault{errnum::E_FAIL, "связь потеряна", true});
    dialogs.expect(kQuestion, Answer::Yes).expect(kQuestion, Answer::No);
    EXPECT_THROW(core::OpenStatic("select * from t", c), platform::ui::ProgramEnded);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(c.isOpen());
}

TEST(ServerFailures, NothingListening) {
    Loopback port(false);
    port.release();
    const QString cs = serverString("127.0.0.1", port.port());
    expectGenericFailure(openFails(cs));
    expectReconnectQuestions(cs);
}

TEST(ServerFailures, AListenerThatClosesAtOnce) {
    Loopback server(true);
    server.closeEachAtOnce();
    const QString cs = serverString("127.0.0.1", server.port());
    expectGenericFailure(openFails(cs));
    expectReconnectQuestions(cs);
}

TEST(ServerFailures, AListenerThatAcceptsAndNeverAnswersEndsWithinTheTimeout) {
    Loopback server(true);  // the kernel accepts; nobody ever reads or writes
    const QString cs = serverString("127.0.0.1", server.port());
    const Outcome o = openFails(cs);
    expectGenericFailure(o);
    EXPECT_GE(o.ms, (kTimeout - 1) * 1000);  // it waited for the server, as told
    expectReconnectQuestions(cs);
}

// The name is under the reserved ".invalid" domain, and the look-up runs in a
// network namespace of its own with no interface up: a DNS query cannot leave
// the machine, and the resolver fails at once.
TEST(ServerFailures, AnUnknownHostName) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root a namespace of its own; elsewhere inside a user namespace.
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(77);
        Connection c;
        int code = 1;
        try {
            c.open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=brovenal-test.invalid;User ID=kassa;"
                                  "Password=\"Pw;secret\";Connect Timeout=2"));
        } catch (const Error& e) {
            code = e.number() == errnum::E_FAIL && !e.description().contains("secret") &&
                           e.description().contains("brovenal-test.invalid")
                       ? 0
                       : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace may be made here: the look-up would query DNS";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(t.elapsed(), (kTimeout + 3) * 1000);
}

}  // namespace
