// The progress as task managers and docks see it on the session bus. The OnBus suite runs under
// a private bus of its own (dbus-run-session); the WithoutBus suite where no bus can be reached.
#include "tests/support/Eventually.h"
#include "tests/support/FormHarness.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"
#include "ui/window/TaskbarProgress.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kOurUri = QStringLiteral("application://vostrane.desktop");
const QString kProbeUri = QStringLiteral("application://probe.desktop");

// A task manager of its own connection: records the launcher entry updates it receives.
class UpdateListener : public QObject {
    Q_OBJECT

public:
    struct Update {
        QDBusMessage message;
        QVariantMap properties;
        bool Visible() const {
            return properties.value(QStringLiteral("progress-visible")).toBool();
        }
    };
    std::vector<Update> Updates;

    UpdateListener() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "task")) {
        EXPECT_TRUE(m_bus.connect(QString(), QString(), kInterface, QStringLiteral("Update"), this,
                                  SLOT(Record(QDBusMessage))));
        // Listening once a probe of our own comes back, so that no update of a test is missed.
        QDBusMessage probe = QDBusMessage::createSignal(QStringLiteral("/probe"), kInterface,
                                                        QStringLiteral("Update"));
        probe << kProbeUri << QVariantMap();
        QDBusConnection::sessionBus().send(probe);
        EXPECT_TRUE(Receive([this] { return !Updates.empty(); }));
        Updates.clear();
    }
    ~UpdateListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("task")); }

    // Until Condition holds on the updates received; false when it never does.
    bool Receive(const std::function<bool()>& Condition) {
        return Eventually([&] {
            QCoreApplication::processEvents();
            return Condition();
        });
    }
    bool ReceiveHides(size_t Count) {
        return Receive([&] {
            size_t hides = 0;
            for (const Update& update : Updates)
                hides += !update.Visible();
            return hides >= Count;
        });
    }

public slots:
    void Record(const QDBusMessage& Message) {
        const QList<QVariant> arguments = Message.arguments();
        QVariantMap properties;
        if (arguments.size() == 2)
            properties = qdbus_cast<QVariantMap>(arguments[1].value<QDBusArgument>());
        Updates.push_back({Message, properties});
    }

private:
    QDBusConnection m_bus;
};

// Every update is ours, on our object path, shaped as listeners read it.
void ExpectOurUpdates(const std::vector<UpdateListener::Update>& Updates) {
    for (const UpdateListener::Update& update : Updates) {
        EXPECT_EQ(update.message.path(), QStringLiteral("/io/github/vostrane/Vostrane"));
        EXPECT_EQ(update.message.signature(), QStringLiteral("sa{sv}"));
        ASSERT_FALSE(update.message.arguments().isEmpty());
        EXPECT_EQ(update.message.arguments()[0].toString(), kOurUri);
        const QVariant visible = update.properties.value(QStringLiteral("progress-visible"));
        EXPECT_EQ(visible.metaType(), QMetaType::fromType<bool>());
        if (visible.toBool()) {
            EXPECT_EQ(update.properties.value(QStringLiteral("progress")).metaType(),
                      QMetaType::fromType<double>());
        }
    }
}

// The fractions of one pass, shown in order; empty when the pass does not end in one hide.
std::vector<double> FractionsOfOnePass(const std::vector<UpdateListener::Update>& Updates) {
    if (Updates.empty() || Updates.back().Visible())
        return {};
    std::vector<double> fractions;
    for (size_t i = 0; i + 1 < Updates.size(); ++i) {
        if (!Updates[i].Visible())
            return {};
        fractions.push_back(Updates[i].properties.value(QStringLiteral("progress")).toDouble());
    }
    return fractions;
}

void ExpectRisingTo(const std::vector<double>& Fractions, double Last) {
    ASSERT_FALSE(Fractions.empty());
    EXPECT_GE(Fractions.front(), 0.0);
    for (size_t i = 1; i < Fractions.size(); ++i)
        EXPECT_GT(Fractions[i], Fractions[i - 1]) << "update " << i;
    EXPECT_EQ(Fractions.back(), Last);
}

// The form of the harness, but with the progress of the real program.
struct DesktopForm {
    FormHarness harness;
    MainWindow form{{&harness.Dialogs, &harness.Listing, &harness.Storage,
                     harness.OpenRemovalFolder, &DesktopTaskbarProgress()}};

    void Scan(const std::string& Folder) {
        harness.Dialogs.FolderAnswers.push_back(Folder);
        form.ScanFolder();
        WaitForPassEnd(form);
    }
    void Remove() {
        form.RemoveDuplicates();
        WaitForPassEnd(form);
    }
};

TEST(OnBus, ScanAndRemovalEachRiseToOneThenHide) {
    UpdateListener listener;
    TempFolder folder;
    for (const char* name : {"a", "b", "c", "d"})
        folder.Write(name, "same");
    folder.Write("e", "other");
    DesktopForm desktop;

    desktop.Scan(folder.Path());
    ASSERT_TRUE(listener.ReceiveHides(1));
    ExpectOurUpdates(listener.Updates);
    const std::vector<double> scan = FractionsOfOnePass(listener.Updates);
    ExpectRisingTo(scan, 1.0);
    EXPECT_LE(scan.front(), 0.9); // while the files are digested

    listener.Updates.clear();
    desktop.Remove();
    ASSERT_TRUE(listener.ReceiveHides(1));
    ExpectOurUpdates(listener.Updates);
    ExpectRisingTo(FractionsOfOnePass(listener.Updates), 1.0);
    EXPECT_EQ(desktop.harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
    EXPECT_TRUE(desktop.harness.Dialogs.Errors.isEmpty());
}

TEST(OnBus, ScanStoppedByAFileHeldOpenForWritingHidesTheProgress) {
    UpdateListener listener;
    TempFolder folder;
    folder.Write("a", "1");
    WriterProcess writer(folder.Write("b", "2"));
    ASSERT_EQ(writer.WaitForOpen(), 0);
    DesktopForm desktop;

    desktop.Scan(folder.Path());
    ASSERT_TRUE(listener.ReceiveHides(1));
    ExpectOurUpdates(listener.Updates);
    const std::vector<double> fractions = FractionsOfOnePass(listener.Updates);
    ASSERT_FALSE(fractions.empty());
    // Half the bytes and files were digested when the second file stopped the scan.
    EXPECT_EQ(fractions.back(), 0.9 * 0.5);
    EXPECT_EQ(desktop.harness.Dialogs.Errors.size(), 1);
}

// The real program's window scanning a folder whose file "hang" is never read to its end, as on
// a hung network or FUSE file system (close_during_scan_program).
class HungScan {
public:
    HungScan() {
        mkdir(m_backing.c_str(), 0755);
        mkdir(m_mounted.c_str(), 0755);
        m_root.Write("backing/a", "1");
        m_root.Write("backing/hang", "2");
        m_mount.emplace(m_backing, m_mounted, std::vector<std::string>{"--hang", "hang"});
    }
    ~HungScan() {
        if (m_program > 0) {
            kill(m_program, SIGKILL);
            waitpid(m_program, nullptr, 0);
        }
    }
    const FuseMount& Mount() const { return *m_mount; }

    // Closes its window once the scan waits for "hang", or waits for a signal.
    void Start(bool CloseWhileHung) {
        std::vector<char*> argv = {const_cast<char*>(VOSTRANE_CLOSE_DURING_SCAN_PROGRAM),
                                   const_cast<char*>(m_mounted.c_str())};
        if (!CloseWhileHung)
            argv.push_back(const_cast<char*>("--no-close"));
        argv.push_back(nullptr);
        // The signals act by default in the program, whatever the test runner set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        ASSERT_EQ(posix_spawn(&m_program, argv[0], nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
    }
    void Signal(int Number) { kill(m_program, Number); }
    // The program's wait status once it ended, or nothing after 30 s.
    std::optional<int> End() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (waitpid(m_program, &status, WNOHANG) == m_program) {
                m_program = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    TempFolder m_root;
    const std::string m_backing = m_root / "backing";
    const std::string m_mounted = m_root / "mount";
    std::optional<FuseMount> m_mount;
    pid_t m_program = 0;
};

// Shown at least once, the last update a hide: what a dock keeps shows no pass running.
void ExpectShownThenHidden(const std::vector<UpdateListener::Update>& Updates) {
    ExpectOurUpdates(Updates);
    ASSERT_GE(Updates.size(), 2u);
    EXPECT_TRUE(Updates.front().Visible());
    EXPECT_FALSE(Updates.back().Visible());
}

TEST(OnBus, ClosedDuringAScanTheProgramHidesTheProgressBeforeItEnds) {
    UpdateListener listener;
    HungScan scan;
    SKIP_UNLESS_MOUNTED(scan.Mount());
    scan.Start(/*CloseWhileHung=*/true);
    const std::optional<int> status = scan.End();
    ASSERT_TRUE(status) << "the program still waited for the read 30 s on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // The program is gone: a hide that did not leave it before the end never comes.
    ASSERT_TRUE(listener.ReceiveHides(1));
    ExpectShownThenHidden(listener.Updates);
}

TEST(OnBus, ASignalDuringAScanHidesTheProgressThenEndsTheProgramAsItWould) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        UpdateListener listener;
        HungScan scan;
        SKIP_UNLESS_MOUNTED(scan.Mount());
        scan.Start(/*CloseWhileHung=*/false);
        ASSERT_TRUE(listener.Receive([&] { return !listener.Updates.empty(); })) << number;
        scan.Signal(number);
        const std::optional<int> status = scan.End();
        ASSERT_TRUE(status) << "the program was still there 30 s after signal " << number;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == number) << *status;
        ASSERT_TRUE(listener.ReceiveHides(1)) << number;
        ExpectShownThenHidden(listener.Updates);
    }
}

// Everything written to the standard error and through Qt's messages while it lives.
class ErrorOutput {
public:
    ErrorOutput() : m_savedStderr(dup(STDERR_FILENO)) {
        s_qtMessages.clear();
        dup2(fileno(m_capture), STDERR_FILENO);
        m_previousHandler = qInstallMessageHandler(Record);
    }
    ~ErrorOutput() { Stop(); }

    std::string Stop() {
        if (m_savedStderr >= 0) {
            qInstallMessageHandler(m_previousHandler);
            fflush(stderr);
            dup2(m_savedStderr, STDERR_FILENO);
            close(m_savedStderr);
            m_savedStderr = -1;
        }
        std::string text = s_qtMessages;
        rewind(m_capture);
        char buffer[512];
        while (const size_t size = fread(buffer, 1, sizeof buffer, m_capture))
            text.append(buffer, size);
        return text;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& Message) {
        s_qtMessages += Message.toStdString() + "\n";
    }
    static inline std::string s_qtMessages;

    FILE* m_capture = tmpfile();
    int m_savedStderr;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST(WithoutBus, ScanAndRemovalRunAsUsualAndPrintNothing) {
    TempFolder folder;
    folder.Write("a", "same");
    folder.Write("b", "same");
    DesktopForm desktop;

    ErrorOutput output;
    desktop.Scan(folder.Path());
    desktop.Remove();
    const std::string printed = output.Stop();

    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected()) << "a session bus was reached";
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(desktop.harness.Dialogs.Errors.isEmpty());
    EXPECT_EQ(desktop.harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
    EXPECT_FALSE(Exists(folder / "b"));
}

} // namespace

#include "taskbar_bus_test.moc"
