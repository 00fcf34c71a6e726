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
    QStringList shown;
    QString startupId;
public slots:
    void ShowItems(const QStringList& uris, const QString& id) {
        shown += uris;
        startupId = id;
    }
};

namespace orvel {
namespace {

// dbus-daemon on a socket of a temporary folder, for the length of a test.
struct PrivateBus {
    TempDir dir;
    BackgroundProcess daemon;
    QString address;

    PrivateBus() {
        if (!haveProgram("dbus-daemon"))
            return;
        const std::string socket = dir.file("bus");
        daemon = BackgroundProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=unix:path=" + socket},
                                   dir.file("log"));
        if (waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10)))
            address = QString::fromStdString("unix:path=" + socket);
    }
    bool started() const { return !address.isEmpty(); }
};

bool WaitForSignal(QSignalSpy& spy) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return spy.count() > 0;
        },
        std::chrono::seconds(20));
}

TEST(FolderOpener, TheFileManagerShowsTheFileAsOneUrl) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    const std::string file = dir.write("Music & more/it's \"a\" song $(x).mp3", "x");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "fm-service");
    ASSERT_TRUE(service.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "fm-client");
    std::vector<QUrl> opened;
    FolderOpener opener(client, [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    QSignalSpy spy(&opener, &FolderOpener::shown);
    ASSERT_TRUE(opener.Show(QString::fromStdString(file)));
    ASSERT_TRUE(WaitForSignal(spy));
    EXPECT_TRUE(spy[0][0].toBool()) << "by the file manager";
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown[0]).toLocalFile(), QString::fromStdString(file));
    EXPECT_TRUE(opened.empty());

    // Neither a missing file nor a stream goes anywhere.
    EXPECT_FALSE(opener.Show(QString::fromStdString(dir.file("gone.mp3"))));
    EXPECT_FALSE(opener.Show("http://radio.example/live.mp3"));
    EXPECT_FALSE(opener.Show("relative.mp3"));
    QDBusConnection::disconnectFromBus("fm-client");
    QDBusConnection::disconnectFromBus("fm-service");
}

TEST(FolderOpener, WithoutAFileManagerTheFolderIsOpened) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    const std::string file = dir.write("Music/song.mp3", "x");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "plain-client");
    std::vector<QUrl> opened;
    FolderOpener opener(client, [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    QSignalSpy spy(&opener, &FolderOpener::shown);
    ASSERT_TRUE(opener.Show(QString::fromStdString(file)));
    ASSERT_TRUE(WaitForSignal(spy));
    EXPECT_FALSE(spy[0][0].toBool());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), QString::fromStdString(dir.file("Music")));
    QDBusConnection::disconnectFromBus("plain-client");

    // No bus at all: straight to the folder.
    FolderOpener offline(QDBusConnection("none"), [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    EXPECT_TRUE(offline.Show(QString::fromStdString(file)));
    EXPECT_EQ(opened.size(), 2u);
}

TEST(FolderOpener, TheRowMenuItemShowsTheFirstSelectedRow) {
    PrivateBus bus;
    if (!bus.started())
        GTEST_SKIP() << "dbus-daemon is not available";
    TempDir dir;
    const std::string a = dir.write("a.mp3", "x"), b = dir.write("b.mp3", "x");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "menu-client");
    std::vector<QUrl> opened;
    FolderOpener opener(client, [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    test::WindowFixture f;
    f.form.SetFolderOpener(&opener);
    f.fill({a, b, dir.file("gone.mp3")});
    QSignalSpy spy(&opener, &FolderOpener::shown);
    f.set.SelectionClick(1, false, false);
    f.form.actions.openContainingFolder->trigger();
    ASSERT_TRUE(WaitForSignal(spy));
    EXPECT_EQ(opened.size(), 1u);
    // A missing file is reported instead.
    f.set.SelectionClick(2, false, false);
    f.form.actions.openContainingFolder->trigger();
    EXPECT_EQ(f.dialogs->informed.size(), 1u);
    f.form.SetFolderOpener(nullptr);
    QDBusConnection::disconnectFromBus("menu-client");
}

} // namespace
} // namespace orvel

#include "FolderOpenerTest.moc"
