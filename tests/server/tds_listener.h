#pragma once
// A TDS 7.4 listener of the test's own on 127.0.0.1: enough of a server for
// FreeTDS to log in (prelogin, login acknowledgement), then it keeps every
// SQL batch and RPC request it receives and answers each with an empty
// "done", except from the one whose text holds a given mark on: from then on
// it answers nothing, not even a cancel.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

class TdsListener {
public:
    // One parameter of an RPC request: its name, TDS type byte and, for a
    // text, its value.
    struct Parameter {
        QString name;
        int type = 0;
        QString text;
        bool null = false;
    };
    struct Request {
        int packetType = 0;  // 0x01 SQL batch, 0x03 RPC, 0x06 attention
        QString text;        // a batch's text
        int procId = 0;      // an RPC's procedure number (10 sp_executesql, 13 sp_prepexec ...)
        QString procName;
        QList<Parameter> parameters;
    };

    TdsListener();
    ~TdsListener();
    TdsListener(const TdsListener&) = delete;
    TdsListener& operator=(const TdsListener&) = delete;

    int port() const { return port_; }
    // The request whose batch text or text parameter holds `mark`, and every
    // one after it, gets no answer.
    void stopAnsweringAt(const QString& mark);
    QList<Request> requests() const;

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> ending_{false};
    QString mark_;
    mutable std::mutex mutex_;
    QList<Request> requests_;
    QList<int> clients_;
    std::thread thread_;

    void serve();
    void session(int client);
};

}  // namespace testsupport
