/*
 * Runs a private PostgreSQL cluster inside a temporary folder and deletes it afterwards. start()
 * finds the installed binaries, makes the folder, runs initdb and then pg_ctl, and stops at the
 * first step that returns an error text. The steps share dir_, bin_ and asNobody_, which run()
 * turns into a command line, so these must be set before run() is called. stop() shuts the server
 * down if it came up and removes the folder in either case.
 */
#include "postgres_server.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

PostgresServer::~PostgresServer() { stop(); }

QString PostgresServer::run(const QString& program, const QStringList& args) const {
    QProcess p;
    // Starts the programs in a folder that the user nobody may enter, whatever folder the tests
    // were launched from.
    p.setWorkingDirectory(dir_);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = bin_ + u'/' + program;
    if (asNobody_)
        p.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", exe} + args);
    else
        p.start(exe, args);
    // Also false when the program could not be started at all. The 60 s lie above the 30 s that
    // pg_ctl is given with -t, so pg_ctl reports its own timeout first.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
}

QString PostgresServer::start() {
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                                        QDir::Name | QDir::Reversed);
    for (const QString& v : versions) {
        const QString b = QStringLiteral("/usr/lib/postgresql/") + v + QStringLiteral("/bin");
        if (QFileInfo::exists(b + "/initdb") && QFileInfo::exists(b + "/pg_ctl") && QFileInfo::exists(b + "/postgres")) {
            bin_ = b;
            break;
        }
    }
    if (bin_.isEmpty()) return QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)");

    QByteArray templ = QByteArrayLiteral("/tmp/brovenal-pg-XXXXXX");
    if (!::mkdtemp(templ.data())) return QStringLiteral("cannot make a temporary folder");
    dir_ = QString::fromLocal8Bit(templ);
    // mkdtemp makes the folder with mode 0700 for its creator, so without the chown nobody could
    // not write the cluster into it.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(templ.constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return QStringLiteral("cannot hand the folder to the user nobody");
        asNobody_ = true;
    }
    if (QString e = run(QStringLiteral("initdb"), {"-D", dir_ + "/data", "-U", "tester", "--auth=trust", "-E", "UTF8",
                                                   "--locale=C.UTF-8", "--no-sync"});
        !e.isEmpty())
        return e;
    // No TCP at all: the socket in the folder is the only way in.
    if (QString e = run(QStringLiteral("pg_ctl"),
                        {"-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "30", "-o",
                         "-k " + dir_ + " -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                                         "-c full_page_writes=off",
                         "start"});
        !e.isEmpty())
        return e;
    running_ = true;
    return {};
}

QString PostgresServer::connectionString(const QString& password) const {
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=tester;Password=\"%1\";"
                          "Initial Catalog=postgres;Data Source=%2,5432;Connect Timeout=5")
        .arg(QString(password).replace(u'"', QStringLiteral("\"\"")), dir_);
}

void PostgresServer::stop() {
    if (running_) run(QStringLiteral("pg_ctl"), {"-D", dir_ + "/data", "-w", "-m", "immediate", "stop"});
    running_ = false;
    // An empty path would make QDir mean the current folder, hence the check; clearing dir_ makes
    // a second stop() do nothing.
    if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
    dir_.clear();
}

}  // namespace testsupport
