#pragma once
// A throwaway PostgreSQL server of the test's own: a temporary folder, a
// Unix socket in it (no TCP port), gone with the object. As root it runs as
// "nobody", since PostgreSQL refuses to run as root.
#include <QString>
#include <QStringList>

namespace testsupport {

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Starts it; an empty text when it runs, else why it cannot here.
    QString start();
    void stop();
    // The folder that holds the socket.
    const QString& socketFolder() const { return dir_; }
    // The program's connection string to it: the socket folder stands where
    // a host name would, the port is the socket's.
    QString connectionString(const QString& password) const;

private:
    QString bin_;
    QString dir_;
    bool asNobody_ = false;
    bool running_ = false;

    // Runs one of the server's programs; its output on failure, else empty.
    QString run(const QString& program, const QStringList& args) const;
};

}  // namespace testsupport
