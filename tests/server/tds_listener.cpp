/*
 * Plays the server's half of a TDS connection on a thread of its own. serve() accepts one client
 * at a time and session() reads its messages: prelogin and login get fixed replies, anything else
 * is parsed, recorded and answered with an empty result. The test's thread reaches the recorded
 * requests and the mark through mutex_, and ends the listener through ending_, which the waiting
 * loops poll. Parsing goes just deep enough to find parameter names, types and texts; other values
 * are stepped over by their length.
 */
#include "tds_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kBatch = 0x01, kRpc = 0x03, kAttention = 0x06, kLogin7 = 0x10, kPrelogin = 0x12, kReply = 0x04;

// Waits for the socket to be readable; false when the listener ends.
bool readable(int fd, const std::atomic<bool>& ending) {
    while (!ending) {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 100 ms at a time, so that a change of ending_ is noticed soon even on a
        // silent connection. A result of 0 is such a pause and loops again.
        const int r = ::poll(&p, 1, 100);
        if (r > 0) return true;
        if (r < 0) return false;
    }
    return false;
}

bool readExactly(int fd, char* to, size_t n, const std::atomic<bool>& ending) {
    while (n > 0) {
        if (!readable(fd, ending)) return false;
        // recv may return fewer bytes than asked for, so the loop goes on until n is used up; 0
        // means that the client has closed.
        const ssize_t got = ::recv(fd, to, n, 0);
        if (got <= 0) return false;
        to += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// One message, its packets joined; the type is that of its first packet.
bool readMessage(int fd, const std::atomic<bool>& ending, int& type, QByteArray& payload) {
    payload.clear();
    for (;;) {
        unsigned char h[8];
        if (!readExactly(fd, reinterpret_cast<char*>(h), 8, ending)) return false;
        // The length is big-endian and counts the 8 header bytes: 0x10 0x00 is 4096, which leaves
        // 4088 bytes of payload. Bit 0x01 of the second byte marks the last packet.
        const int length = (h[2] << 8) | h[3];
        if (length < 8) return false;
        if (payload.isEmpty()) type = h[0];
        QByteArray part(length - 8, '\0');
        if (!readExactly(fd, part.data(), static_cast<size_t>(part.size()), ending)) return false;
        payload += part;
        if (h[1] & 0x01) return true;
    }
}

void sendMessage(int fd, int type, const QByteArray& payload) {
    constexpr int kMax = 4096 - 8;
    int id = 1;
    // The test for at == 0 lets an empty payload still go out as one packet. 5000 bytes go out as
    // 4088 and 912, and the second packet is marked last.
    for (int at = 0; at < payload.size() || at == 0; at += kMax) {
        const QByteArray part = payload.mid(at, kMax);
        const bool last = at + kMax >= payload.size();
        const int length = part.size() + 8;
        QByteArray packet;
        packet += char(type);
        packet += char(last ? 1 : 0);
        packet += char(length >> 8);
        packet += char(length & 0xff);
        packet += QByteArray(2, '\0');
        packet += char(id++);
        packet += '\0';
        packet += part;
        ::send(fd, packet.constData(), static_cast<size_t>(packet.size()), MSG_NOSIGNAL);
        if (last) break;
    }
}

void le16(QByteArray& b, int v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}

QByteArray utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray preloginReply() {
    // VERSION, ENCRYPTION (not supported), INSTOPT, THREADID (empty), MARS.
    const int tokens[][2] = {{0x00, 6}, {0x01, 1}, {0x02, 1}, {0x03, 0}, {0x04, 1}};
    QByteArray head, data;
    // Five entries of five bytes and the closing 0xff make 26, where the data begins. The offsets
    // count from the start of the payload, so VERSION stands at 26, ENCRYPTION at 32, INSTOPT at
    // 33, and the empty THREADID shares 34 with MARS.
    const int start = 5 * 5 + 1;
    for (const auto& t : tokens) {
        head += char(t[0]);
        const int offset = start + data.size();
        head += char(offset >> 8);
        head += char(offset & 0xff);
        head += char(t[1] >> 8);
        head += char(t[1] & 0xff);
        if (t[0] == 0x00) data += QByteArray("\x10\x00\x07\xd0\x00\x00", 6);
        else if (t[0] == 0x01) data += char(0x02);
        else if (t[1] == 1) data += '\0';
    }
    head += char(0xff);
    return head + data;
}

QByteArray done(int token, int status) {
    QByteArray b;
    b += char(token);
    le16(b, status);
    le16(b, 0);
    b += QByteArray(8, '\0');
    return b;
}

QByteArray loginReply() {
    const QString program = QStringLiteral("Microsoft SQL Server");
    QByteArray ack;
    ack += char(1);                     // interface: T-SQL
    ack += QByteArray("\x74\x00\x00\x04", 4);  // TDS 7.4
    // The name's length is in characters, 20 here, while the le16 length below counts the bytes of
    // the whole acknowledgement, 50.
    ack += char(program.size());
    ack += utf16(program);
    ack += QByteArray("\x10\x00\x07\xd0", 4);
    QByteArray b;
    b += char(0xad);
    le16(b, ack.size());
    b += ack;
    return b + done(0xfd, 0);
}

// Reads the request's parts the test looks at; an unknown type ends the list.
struct Cursor {
    const QByteArray& b;
    int at = 0;
    bool ok() const { return at <= b.size(); }
    // Reading past the end yields 0 but still moves at, which is how ok() later tells that the
    // request was cut short. bytes() does the same by adding the full n even when mid() returns
    // less.
    int u8() { return at < b.size() ? static_cast<unsigned char>(b[at++]) : (at++, 0); }
    int u16() {
        const int lo = u8();
        return lo | (u8() << 8);
    }
    qint64 u32() {
        const qint64 lo = u16();
        return lo | (qint64(u16()) << 16);
    }
    QByteArray bytes(qint64 n) {
        const QByteArray r = b.mid(at, static_cast<int>(n));
        at += static_cast<int>(n);
        return r;
    }
    QString text16(qint64 units) {
        const QByteArray r = bytes(units * 2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(r.constData()), r.size() / 2);
    }
};

void skipAllHeaders(Cursor& c) {
    const qint64 total = c.u32();
    // The total includes its own four bytes, already read: a total of 22 leaves 18 to skip.
    c.at += static_cast<int>(total) - 4;
}

bool readParameter(Cursor& c, TdsListener::Parameter& p) {
    p.name = c.text16(c.u8());
    c.u8();  // status flags
    p.type = c.u8();
    switch (p.type) {
    case 0xe7: case 0xef: case 0xa7: case 0xaf: {  // NVARCHAR, NCHAR, VARCHAR, CHAR
        const int max = c.u16();
        c.bytes(5);  // collation
        QByteArray value;
        if (max == 0xffff) {  // (max): chunks
            // A total with all bits set is a Null. Otherwise the total is not used: chunks follow,
            // each with its own length, until one of length 0.
            const quint64 low = static_cast<quint64>(c.u32());
            const quint64 total = low | (static_cast<quint64>(c.u32()) << 32);
            p.null = total == ~quint64(0);
            if (!p.null)
                for (qint64 n = c.u32(); n > 0 && c.ok(); n = c.u32()) value += c.bytes(n);
        } else {
            const int n = c.u16();
            p.null = n == 0xffff;
            if (!p.null) value = c.bytes(n);
        }
        const bool wide = p.type == 0xe7 || p.type == 0xef;
        p.text = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2)
                      : QString::fromUtf8(value);
        return c.ok();
    }
    case 0x63: case 0x23: {  // NTEXT, TEXT
        c.u32();
        c.bytes(5);  // collation
        const qint64 n = c.u32();
        const QByteArray value = n == 0xffffffff ? QByteArray() : c.bytes(n);
        p.text = p.type == 0x63 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2)
                                : QString::fromUtf8(value);
        return c.ok();
    }
    case 0x26: case 0x6d: case 0x68: case 0x6f: case 0x24:  // INTN, FLTN, BITN, DATETIMN, GUID
        // One byte of maximum length, then one of actual length, then the value, which is skipped
        // so that the next parameter starts in the right place.
        c.u8();
        c.bytes(c.u8());
        return c.ok();
    case 0x6a: case 0x6c:  // DECIMALN, NUMERICN
        c.bytes(3);
        c.bytes(c.u8());
        return c.ok();
    case 0x28:  // DATEN
        c.bytes(c.u8());
        return c.ok();
    case 0x29: case 0x2a: case 0x2b:  // TIMEN, DATETIME2N, DATETIMEOFFSETN
        c.u8();
        c.bytes(c.u8());
        return c.ok();
    // The length of an unknown type cannot be told, so nothing after it could be found either.
    default: return false;
    }
}

TdsListener::Request parse(int type, const QByteArray& payload) {
    TdsListener::Request r;
    r.packetType = type;
    Cursor c{payload};
    if (type == kBatch) {
        skipAllHeaders(c);
        r.text = c.text16((payload.size() - c.at) / 2);
    } else if (type == kRpc) {
        skipAllHeaders(c);
        const int n = c.u16();
        // 0xffff in place of a name length means that the procedure is given by number.
        if (n == 0xffff) r.procId = c.u16();
        else r.procName = c.text16(n);
        c.u16();  // option flags
        while (c.at < payload.size()) {
            TdsListener::Parameter p;
            if (!readParameter(c, p)) break;
            r.parameters << p;
        }
    }
    return r;
}

bool holds(const TdsListener::Request& r, const QString& mark) {
    // Until stopAnsweringAt() is called the mark is null, and no request may match it.
    if (mark.isNull()) return false;
    if (r.text.contains(mark)) return true;
    for (const auto& p : r.parameters)
        if (p.text.contains(mark)) return true;
    return false;
}

}  // namespace

TdsListener::TdsListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one and getsockname tells which. If
    // binding fails, port_ stays 0 and no thread starts.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0) {
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
}

TdsListener::~TdsListener() {
    ending_ = true;
    // The thread still uses fd_, so it has to end before the socket is closed.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
}

void TdsListener::stopAnsweringAt(const QString& mark) {
    std::lock_guard<std::mutex> l(mutex_);
    mark_ = mark;
}

QList<TdsListener::Request> TdsListener::requests() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
}

void TdsListener::serve() {
    while (readable(fd_, ending_)) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        session(client);
        ::close(client);
    }
}

void TdsListener::session(int client) {
    // Belongs to this connection: a new one starts answering again until a request holds the mark.
    bool silent = false;
    int type = 0;
    QByteArray payload;
    while (readMessage(client, ending_, type, payload)) {
        if (type == kPrelogin) {
            sendMessage(client, kReply, preloginReply());
            continue;
        }
        if (type == kLogin7) {
            sendMessage(client, kReply, loginReply());
            continue;
        }
        const Request r = parse(type, payload);
        {
            std::lock_guard<std::mutex> l(mutex_);
            // Recorded before the answer goes out, so a client that has its answer can already
            // find the request in requests(). Unanswered ones are recorded too, which lets a test
            // see the cancel.
            requests_ << r;
            silent = silent || holds(r, mark_);
        }
        if (silent) continue;
        // The 0x0020 status bit acknowledges a cancel; an RPC ends with token 0xfe, a batch with
        // 0xfd.
        if (type == kAttention) sendMessage(client, kReply, done(0xfd, 0x0020));
        else sendMessage(client, kReply, done(type == kRpc ? 0xfe : 0xfd, 0));
    }
}

}  // namespace testsupport
