// "Open Containing Folder" against a private D-Bus session bus started by the test, with a file
// manager service of the test's own on it.
#include "playlist/window/FolderOpener.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "WindowTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QSignalSpy>

using namespace orvel::testing;

// The file manager's interface, as a desktop's file manager offers it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Every URI from each call is appended, so the test can count all items shown; startupId keeps
    // only the last call's value.
    QStringList shown;
    QString startupId;
public slots:
    // Exported with ExportAllSlots below, so the client's D-Bus call of ShowItems lands here once
    // events are processed.
    void ShowItems(const QStringList& uris, const QString& id) {
        shown += uris;
        startupId = id;
    }
};

namespace orvel {
namespace {

// dbus-daemon on a socket of a temporary folder, for the length of a test.
struct PrivateBus {
    // Declared before daemon, so the folder holding the socket and log is destroyed only after the
    // daemon process.
    TempDir dir;
    BackgroundProcess daemon;
    // Stays empty unless the socket appeared; started() reports exactly that.
    QString address;

    PrivateBus() {
        // Without the program the address stays empty and each test skips.
        if (!haveProgram("dbus-daemon"))
            return;
        // The socket lies in this object's own temporary folder, so each PrivateBus gets a
        // separate bus.
        const std::string socket = dir.file("bus");
        // --nofork keeps the daemon as the process BackgroundProcess holds, and --nopidfile leaves
        // no pid file behind.
        daemon = BackgroundProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=unix:path=" + socket},
                                   dir.file("log"));
        // The socket file appears only once the daemon listens, so it marks the bus as ready;
        // after 10 seconds without it the bus counts as not started.
        if (waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10)))
            address = QString::fromStdString("unix:path=" + socket);
    }
    bool started() const { return !address.isEmpty(); }
};

// Events are processed inside the wait because D-Bus replies and the shown signal arrive through
// the Qt event loop; it gives false after 20 seconds.
bool WaitForSignal(QSignalSpy& spy) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return spy.count() > 0;
        },
        std::chrono::seconds(20));
}

// A FolderOpener on a connection of its own (none for an empty address) whose fallback only
// records the folder it was asked to open.
struct RecordingOpener {
    std::vector<QUrl> opened;
    // Kept so the destructor can drop the named connection, which otherwise stays registered by
    // name.
    QString connection;
    FolderOpener opener;
    // Declared after opener, so it attaches to an object that is already built; each shown
    // emission is recorded with its arguments.
    QSignalSpy spy{&opener, &FolderOpener::shown};

    // An empty address gives a named connection that was never opened, which the offline case
    // needs.
    RecordingOpener(const QString& address, const QString& name)
        : connection(name), opener(address.isEmpty() ? QDBusConnection(name)
                                                     : QDBusConnection::connectToBus(address, name),
                                   [this](const QUrl& u) {
                                       // Returning true tells the opener the fallback opened the
                                       // folder.
                                       opened.push_back(u);
                                       return true;
                                   }) {}
    ~RecordingOpener() { QDBusConnection::disconnectFromBus(connection); }
};

TEST(FolderOpener, TheFileManagerShowsTheFileAsOneUrl) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    // Spaces, &, quotes, an apostrophe and $( ) check that the path reaches the file manager
    // intact as one URL.
    const std::string file = dir.write("Music & more/it's \"a\" song $(x).mp3", "x");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "fm-service");
    ASSERT_TRUE(service.isConnected());
    FakeFileManager manager;
    // Object path and service name match the interface in Q_CLASSINFO, so the client's call
    // reaches this object.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    RecordingOpener r(bus.address, "fm-client");
    ASSERT_TRUE(r.opener.Show(QString::fromStdString(file)));
    ASSERT_TRUE(WaitForSignal(r.spy));
    // The first argument is true when the file manager handled the file and false when the
    // fallback ran, as the next test shows.
    EXPECT_TRUE(r.spy[0][0].toBool()) << "by the file manager";
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown[0]).toLocalFile(), QString::fromStdString(file));
    EXPECT_TRUE(r.opened.empty());

    // Neither a missing file nor a stream goes anywhere.
    EXPECT_FALSE(r.opener.Show(QString::fromStdString(dir.file("gone.mp3"))));
    // A URL and a relative path are refused with false.
    EXPECT_FALSE(r.opener.Show("http://radio.example/live.mp3"));
    EXPECT_FALSE(r.opener.Show("relative.mp3"));
    // The service connection stays registered under its name until dropped here.
    QDBusConnection::disconnectFromBus("fm-service");
}

TEST(FolderOpener, WithoutAFileManagerTheFolderIsOpened) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    const std::string file = dir.write("Music/song.mp3", "x");
    {
        // Nothing on this bus offers the file manager, so the call fails and the fallback receives
        // the file's folder.
        RecordingOpener r(bus.address, "plain-client");
        ASSERT_TRUE(r.opener.Show(QString::fromStdString(file)));
        ASSERT_TRUE(WaitForSignal(r.spy));
        EXPECT_FALSE(r.spy[0][0].toBool());
        ASSERT_EQ(r.opened.size(), 1u);
        EXPECT_EQ(r.opened[0].toLocalFile(), QString::fromStdString(dir.file("Music")));
    }
    // No bus at all: straight to the folder.
    RecordingOpener offline(QString(), "no-bus");
    // Checked without WaitForSignal: with no bus, shown is already emitted when Show returns.
    EXPECT_TRUE(offline.opener.Show(QString::fromStdString(file)));
    EXPECT_EQ(offline.opened.size(), 1u);
    EXPECT_EQ(offline.spy.count(), 1);
}

TEST(FolderOpener, TheRowMenuItemShowsTheFirstSelectedRow) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    const std::string a = dir.write("a.mp3", "x"), b = dir.write("sub/b.mp3", "x");
    RecordingOpener r(bus.address, "menu-client");
    test::WindowFixture f;
    f.form.SetFolderOpener(&r.opener);
    f.fill({a, b, dir.file("gone.mp3")});
    // Row 1 is sub/b.mp3, so the fallback is expected to get the folder "sub".
    f.set.SelectionClick(1, false, false);
    f.form.actions.openContainingFolder->trigger();
    ASSERT_TRUE(WaitForSignal(r.spy));
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_EQ(r.opened[0].toLocalFile(), QString::fromStdString(dir.file("sub")));
    // A missing file is reported instead.
    f.set.SelectionClick(2, false, false);
    f.form.actions.openContainingFolder->trigger();
    // The missing file goes to the dialog as a message and not to the opener.
    EXPECT_EQ(f.dialogs->informed.size(), 1u);
    f.form.SetFolderOpener(nullptr);
}

} // namespace
} // namespace orvel

#include "FolderOpenerTest.moc"
