/*
 * Checks the exact sentences given to the user about the firmware files chosen for the application
 * and network core slots. initTestCase fills one temporary folder with files, links and a
 * directory, and the file and pair tests resolve the names in their rows against it. The name and
 * path tests work on text alone and need no such files. Most checks are table-driven: a data
 * function lists inputs with the expected text, the function after it compares, and an empty
 * expected text means nothing is to be reported.
 */
#include "ostravel/dfu/image_checks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace ostravel::dfu;

namespace {

// A size of 0 skips resize, since creating the file is enough. Growing by resize writes no data,
// so on a file system with sparse files even the gibibyte file takes hardly any space.
bool make_file(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && (size == 0 || file.resize(size));
}

// While it lives, the process can open no file: every open fails as when descriptors run out,
// which even a privileged test runner cannot get around.
class NoFreeDescriptors
{
public:
    // Only the soft limit drops to 0. The hard limit stays as it was, so the destructor may raise
    // the soft one again without privileges. Descriptors that are already open keep working.
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit none = _saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &_saved); }

private:
    // The limits found at construction, which the destructor puts back; an object that outlives
    // its check would make later opens in the process fail too.
    rlimit _saved{};
};

}  // namespace

class TestImageChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;

    QString at(const QString& name) const { return _dir.filePath(name); }

private slots:
    // QtTest runs this once before the first test, and a failed check here keeps the tests from
    // running on an incomplete folder.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QVERIFY(make_file(at("fw-app-core.bin"), 300));
        QVERIFY(make_file(at("fw-net-core.bin"), 200));
        QVERIFY(make_file(at("empty.bin"), 0));
        // This file and the next bracket the limit: a file of exactly MAX_IMAGE_BYTES is accepted,
        // one byte more is refused.
        QVERIFY(make_file(at("exact.bin"), MAX_IMAGE_BYTES));
        QVERIFY(make_file(at("over.bin"), MAX_IMAGE_BYTES + 1));
        QVERIFY(make_file(at("gib.bin"), qint64(1) << 30));
        QVERIFY(QDir(_dir.path()).mkdir("folder.bin"));
        QVERIFY(QFile::link(at("fw-app-core.bin"), at("link.bin")));
        // A symbolic link can be made before its target exists, or without one. That also allows
        // the loop below, where loop-a.bin points to loop-b.bin and back.
        QVERIFY(QFile::link(at("nowhere.bin"), at("broken.bin")));
        QVERIFY(QFile::link(at("loop-b.bin"), at("loop-a.bin")));
        QVERIFY(QFile::link(at("loop-a.bin"), at("loop-b.bin")));
    }

    void one_file_data()
    {
        QTest::addColumn<QString>("name");  // under the test folder; empty for no choice
        QTest::addColumn<QString>("problem");
        const QString dir = _dir.path();
        QTest::newRow("no choice") << "" << "no application core file was chosen";
        QTest::newRow("regular file") << "fw-app-core.bin" << "";
        QTest::newRow("link to a regular file") << "link.bin" << "";
        QTest::newRow("exactly the limit") << "exact.bin" << "";
        // The size is rounded up: 16 MB and one byte is told as 17 MB, as a rounded 16 MB would
        // contradict "at most 16 MB".
        QTest::newRow("one byte over the limit")
            << "over.bin"
            << "the application core file " + dir + "/over.bin is 17 MB — larger than any firmware "
               "image this application sends (at most 16 MB); check that it is the right file";
        // A megabyte counts as 2^20 bytes here: 2^30 / 2^20 = 1,024, written with a thousands
        // separator.
        QTest::newRow("a gibibyte")
            << "gib.bin"
            << "the application core file " + dir + "/gib.bin is 1,024 MB — larger than any "
               "firmware image this application sends (at most 16 MB); check that it is the right file";
        QTest::newRow("empty") << "empty.bin" << "the application core file " + dir + "/empty.bin is empty";
        QTest::newRow("missing")
            << "missing.bin" << "the application core file " + dir + "/missing.bin does not exist";
        // A directory is told in the same words as a missing file, because only something that
        // resolves to a regular file counts as existing.
        QTest::newRow("a folder")
            << "folder.bin" << "the application core file " + dir + "/folder.bin does not exist";
        QTest::newRow("broken link")
            << "broken.bin" << "the application core file " + dir + "/broken.bin does not exist";
        QTest::newRow("link loop")
            << "loop-a.bin" << "the application core file " + dir + "/loop-a.bin does not exist";
        QTest::newRow("through a file")
            << "fw-app-core.bin/x.bin"
            << "the application core file " + dir + "/fw-app-core.bin/x.bin does not exist";
        // The sentence shows the tidied path: the spare separators, the dot components and the
        // trailing separator are gone.
        QTest::newRow("written as a path is written")
            << ".//./missing.bin/" << "the application core file " + dir + "/missing.bin does not exist";
    }
    void one_file()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // The name is appended untouched, so the row with spare separators reaches the function as
        // written. No name gives an empty path, which stands for no choice.
        const QString path = name.isEmpty() ? QString() : _dir.path() + "/" + name;
        QCOMPARE(describe_file_problem(path, APP_SLOT).value_or(QString()), problem);
    }

    // Opening comes after the size rule and before the emptiness rule.
    void files_that_cannot_be_opened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        const QString dir = _dir.path();
        // The same file is told as empty in one_file; here the failed open must win. The row after
        // it shows that the size is known without opening the file.
        QTest::newRow("empty")
            << "empty.bin"
            << "the network core file " + dir + "/empty.bin cannot be read (Too many open files)";
        QTest::newRow("over the limit")
            << "over.bin"
            << "the network core file " + dir + "/over.bin is 17 MB — larger than any firmware "
               "image this application sends (at most 16 MB); check that it is the right file";
    }
    void files_that_cannot_be_opened()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // The result is declared outside the block so that the descriptor limit is restored before
        // the comparison runs and reports.
        std::optional<QString> got;
        {
            const NoFreeDescriptors none;
            got = describe_file_problem(at(name), NET_SLOT);
        }
        QCOMPARE(got.value_or(QString()), problem);
    }

    // Nothing is mapped at address 0 of the process, so reading this file at offset 0 fails with
    // an input/output error. A reported size of 0 is therefore not enough to call a file empty:
    // the read has to end without an error.
    void an_empty_file_whose_read_fails_is_unreadable()
    {
        // A regular file of size 0 whose first byte cannot be read.
        const auto got = describe_file_problem("/proc/self/mem", NET_SLOT);
        QCOMPARE(got.value_or(QString()),
                 QString("the network core file /proc/self/mem cannot be read (Input/output error)"));
    }

    void pairs_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("problem");
        const QString dir = _dir.path();
        QTest::newRow("two distinct files") << "fw-app-core.bin" << "fw-net-core.bin" << "";
        QTest::newRow("two empty paths") << "" << "" << "no application core file was chosen";
        QTest::newRow("only the network core is missing")
            << "fw-app-core.bin" << "gone-net-core.bin"
            << "the network core file " + dir + "/gone-net-core.bin does not exist";
        QTest::newRow("both have problems: the application core's is told")
            << "empty.bin" << "gone.bin" << "the application core file " + dir + "/empty.bin is empty";
        // %1 takes the file name from the application core path as it was chosen, so a link is
        // told by its own name and not by its target's.
        const QString same = "both slots name the same file (%1) — the update needs the application "
                             "core and the network core as two distinct files";
        QTest::newRow("the same file twice") << "fw-app-core.bin" << "fw-app-core.bin" << same.arg("fw-app-core.bin");
        QTest::newRow("through a link") << "link.bin" << "fw-app-core.bin" << same.arg("link.bin");
        // The two paths differ as text yet lead to one file, so comparing strings would miss it.
        // The detour needs folder.bin to be a real directory.
        QTest::newRow("through a parent component")
            << "folder.bin/../fw-app-core.bin" << "fw-app-core.bin" << same.arg("fw-app-core.bin");
    }
    void pairs()
    {
        QFETCH(QString, app);
        QFETCH(QString, net);
        QFETCH(QString, problem);
        // An empty name has to stay an empty path; joined to the folder it would no longer mean
        // that nothing was chosen.
        const auto path = [&](const QString& name) { return name.isEmpty() ? QString() : at(name); };
        QCOMPARE(describe_pair_problem(path(app), path(net)).value_or(QString()), problem);
    }

    void names_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("warning");
        const QString swapped = "these files appear swapped: %1 is in the application core slot and "
                                "%2 in the network core slot, but their names say the opposite";
        const QString undocumented = "%1 and %2 do not match the documented names (*-app-core.bin "
                                     "and *-net-core.bin) — check they are the right files";
        QTest::newRow("documented names") << "/a/v1-app-core.bin" << "/b/v1-net-core.bin" << "";
        QTest::newRow("any letter case") << "FW-APP-CORE.BIN" << "fw-Net-Core.Bin" << "";
        QTest::newRow("the star may stand for nothing") << "-app-core.bin" << "-net-core.bin" << "";
        // One name that contradicts its slot is enough for the swap warning, even when the other
        // name matches neither pattern.
        QTest::newRow("application core named as the network core")
            << "dir/x-net-core.bin" << "anything.hex" << swapped.arg("x-net-core.bin", "anything.hex");
        QTest::newRow("network core named as the application core")
            << "fw.bin" << "Y-App-Core.bin" << swapped.arg("fw.bin", "Y-App-Core.bin");
        // The sentence lists both files even though the second has its documented name.
        QTest::newRow("one undocumented name names both")
            << "firmware.bin" << "x-net-core.bin" << undocumented.arg("firmware.bin", "x-net-core.bin");
        // The pattern has to match up to the end of the name, so a backup copy does not pass as an
        // image.
        QTest::newRow("anything after .bin")
            << "x-app-core.bin.bak" << "x-net-core.bin" << undocumented.arg("x-app-core.bin.bak", "x-net-core.bin");
    }
    void names()
    {
        QFETCH(QString, app);
        QFETCH(QString, net);
        QFETCH(QString, warning);
        QCOMPARE(describe_pair_warning(app, net).value_or(QString()), warning);
    }

    void paths_as_written_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::newRow("unchanged") << "/a/b.bin" << "/a/b.bin";
        QTest::newRow("repeated separators") << "/a//b///c.bin" << "/a/b/c.bin";
        QTest::newRow("dot components") << "./a/./b.bin" << "a/b.bin";
        QTest::newRow("trailing separator") << "a/b/" << "a/b";
        // Dropping "a/.." could name another file if a is a symbolic link, so the text keeps it.
        QTest::newRow("parent components stay") << "a/../b.bin" << "a/../b.bin";
        // POSIX lets a system give exactly two leading slashes a meaning of their own, while three
        // or more equal one, hence the different results of these two rows.
        QTest::newRow("two leading separators stay") << "//net/b.bin" << "//net/b.bin";
        QTest::newRow("three collapse") << "///b.bin" << "/b.bin";
        QTest::newRow("only a dot") << "./" << ".";
    }
    void paths_as_written()
    {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QCOMPARE(path_as_written(path), written);
    }
};

// The tests run without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestImageChecks)
#include "tst_image_checks.moc"
