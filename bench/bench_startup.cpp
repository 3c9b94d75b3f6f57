// The start over a 100 MB working database, each figure paired with what
// it replaces: `cp` of the file and the engine's VACUUM INTO, over a fresh
// copy of the same file. The whole start is a process of the program on an
// X server of its own, timed from its launch until its login window is
// mapped; the start's backup and compaction are also timed alone, in this
// process (with the engine's lock and the quick check of the compacted file).
#include "bench_main.h"
#include "core/context.h"
#include "core/program.h"
#include "core/startup.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>

namespace {

constexpr int kMegabytes = 100;
const char* const kLoginTitle = "Аутентификация кассира";

// A working database of about 100 MB: the shipped one with a long archive.
struct BigShop {
    QTemporaryDir dir;
    QString master;
    BigShop() {
        master = dir.filePath("master.mdb");
        copyShippedWorkingDb(master);
        platform::db::Connection c;
        c.open(connString(master));
        c.beginTrans();
        const int rows = kMegabytes * 1024 * 1024 / 455;  // about 455 bytes a row with its page share
        c.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                 "insert into list_arh (nakl_number, tovar_bar_code, tovar_name, kol, cena_rozn) "
                                 "select i/10, printf('48200%08d', i), hex(randomblob(200)), 1, i%100 from n"),
                  {rows});
        c.commitTrans();
        c.close();
        // The program folder as the demo lays it out: the program, the back
        // office with its marker, the exchange folder.
        QDir().mkpath(dir.filePath("prog/grr"));
        if (!QFile::copy(QStringLiteral(BROVENAL_PROGRAM), program()) ||
            !QFile::copy(QStringLiteral(BROVENAL_DEMO_DB), dir.filePath("prog/db_gate.mdb")))
            throw std::runtime_error("cannot lay out the program folder");
        QFile::setPermissions(dir.filePath("prog/db_gate.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        QFile(dir.filePath("prog/db_gate.ini")).open(QIODevice::WriteOnly);
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.filePath("prog"));
    }
    ~BigShop() { core::workstation() = core::Workstation{}; }
    QString program() const { return dir.filePath("prog/brovenal"); }
    QString working() const { return dir.filePath("prog/ShopTmp.mdb"); }
    // A fresh working file and no backups, outside the timing.
    void reset() {
        QDir prog(dir.filePath("prog"));
        for (const QString& f : prog.entryList({"*.mdb", "*.bak", "*.tmp", "*-journal"}, QDir::Files))
            if (f != "db_gate.mdb") prog.remove(f);
        for (const QString& d : prog.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (d != "grr") QDir(prog.filePath(d)).removeRecursively();
        if (!QFile::copy(master, working())) throw std::runtime_error("cannot copy the working database");
        QFile::setPermissions(working(), QFile::ReadOwner | QFile::WriteOwner);
        bench::BareFile f(working());
        bench::exec(f.db(), "update settings set path_to_output='" + dir.filePath("prog/grr").toStdString() +
                                "', program_type=0, fp_enable=0, print_slips=0");
    }
};

BigShop& shop() {
    static BigShop s;
    return s;
}

// What the start replaces: `cp` of the working file and the engine's VACUUM INTO of the copy.
void cpAndVacuumInto(const BigShop& s) {
    const QString copy = s.dir.filePath("prog/copy.mdb");
    const QString compacted = s.dir.filePath("prog/compacted.mdb");
    QFile::remove(copy);
    QFile::remove(compacted);
    if (QProcess::execute(QStringLiteral("cp"), {s.working(), copy}) != 0) throw std::runtime_error("cp failed");
    bench::BareFile db(copy);
    bench::Bare vacuum(db.db(), "VACUUM INTO ?");
    vacuum.t(1, QFile::encodeName(compacted).toStdString()).all();
}

void BM_CompactionBesideCpAndVacuumInto(benchmark::State& state) {
    BigShop& s = shop();
    bench::paired(state,
        {[&] { s.reset(); },
         [&] {
             if (!core::CompactDatabase()) throw std::runtime_error("the compaction failed");
         }},
        {[&] { s.reset(); }, [&] { cpAndVacuumInto(s); }},
        bench::Unit::ms);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(QFileInfo(s.master).size()) / (1024 * 1024));
}
BENCHMARK(BM_CompactionBesideCpAndVacuumInto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// An X server of its own on a free display, local socket only.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        name_ = ":" + number;
        // A window may be gone before it is asked about: not fatal here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) throw std::runtime_error("cannot reach Xvfb");
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

    // Waits until a top-level window of that title is mapped; false after `seconds`.
    bool waitForWindow(const char* title, double seconds) {
        const auto until = bench::Clock::now() + std::chrono::duration<double>(seconds);
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        while (bench::Clock::now() < until) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == CreateNotify) XSelectInput(display_, e.xcreatewindow.window, PropertyChangeMask);
                const Window w = e.type == MapNotify ? e.xmap.window : e.type == PropertyNotify ? e.xproperty.window : 0;
                if (w && isMapped(w) && titleOf(w) == title) return true;
            }
            ::poll(&p, 1, 50);
        }
        return false;
    }

private:
    bool isMapped(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }
    std::string titleOf(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display_, "UTF8_STRING", False), &type, &format, &n, &after, &data) == Success &&
            data)
            title.assign(reinterpret_cast<char*>(data), n);
        if (data) XFree(data);
        return title;
    }
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// The whole start: the program launched in its folder until its login
// window is up, then ended; beside `cp` + VACUUM INTO of the same file.
void BM_WholeStartBesideCpAndVacuumInto(benchmark::State& state) {
    BigShop& s = shop();
    XServer x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.name()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(s.dir.filePath("prog"));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ended outside the timing, before the next side starts.
    auto stop = [&] {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished();
    };
    bench::paired(state,
        {[&] {
             stop();
             s.reset();
         },
         [&] {
             program.start(s.program(), {});
             if (!program.waitForStarted()) throw std::runtime_error("the program did not start");
             if (!x.waitForWindow(kLoginTitle, 60)) throw std::runtime_error("no login window");
         }},
        {[&] {
             stop();
             s.reset();
         },
         [&] { cpAndVacuumInto(s); }},
        bench::Unit::ms);
    stop();
}
BENCHMARK(BM_WholeStartBesideCpAndVacuumInto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
