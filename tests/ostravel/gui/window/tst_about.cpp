/*
 * Checks the About dialog and the three functions that open the shipped documents, without
 * starting a real viewer. Each test builds a scratch installation whose environment tells the code
 * under test where its files are, then passes either an opener of its own or none. With none,
 * requests for file URLs land in a recording object registered for the whole run and emptied
 * before every test row. Message boxes block their caller, so a timer answers them and keeps what
 * they showed for the later comparisons.
 */
#include "ostravel/gui/window/about.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/versions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace ostravel::window;
using ostravel::product::Environment;

namespace {

// What a message box showed.
struct Box {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Runs `work` and answers every message box it opens with OK, noting what each one showed.
template <typename Work>
QList<Box> boxes_during(Work work)
{
    // A modal message box runs its own event loop inside work(), and that loop lets the timer
    // fire. The click on OK ends the loop, so work() carries on and may open another box, which is
    // noted in turn.
    QList<Box> seen;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&seen] {
        // Only a message box is answered; another kind of modal dialog would stay open and keep
        // work() waiting.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The contents are copied before the click, because the click closes the box and its
            // owner may then destroy it.
            seen.append({box->icon(), box->windowTitle(), box->text(), box->textFormat()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start();
    work();
    return seen;
}

// Stands in for the desktop: takes every file URL it is asked to open.
class Desktop : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by its name as a string, so it has to remain a slot
    // called open that takes a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// A copy of the program in a scratch folder: the executable's folder holds the shipped files.
struct Install {
    // The folder is deleted together with this object, so an Install has to outlive every use of
    // the paths in env.
    QTemporaryDir dir;
    Environment env;

    explicit Install(std::optional<QString> version = std::nullopt)
    {
        // The folder has to exist before ship() can create files in it. The executable itself is
        // only a path; nothing is written there.
        QDir().mkpath(bin());
        env.executable = bin() + "/ostravel";
        env.installed_version = std::move(version);
    }
    // Resolves symbolic links in the temporary path, so that paths are compared in one canonical
    // form. canonicalFilePath() gives an empty string for a path that does not exist, so this
    // relies on the scratch folder being there.
    QString bin() const { return QFileInfo(dir.path()).canonicalFilePath() + "/bin"; }
    QString ship(const QString& name) const
    {
        // The tests look only at whether the file exists and at its path, so one byte is enough.
        // The file is closed when this function returns, before the caller uses the path.
        QFile file(bin() + '/' + name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return file.fileName();
    }
};

using Open = void (*)(QWidget*, const DocumentOpener&, const Environment&);

}  // namespace

// Lets QTest carry these types in data columns; addColumn and QFETCH need them to be known
// metatypes.
Q_DECLARE_METATYPE(Open)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAbout : public QObject
{
    Q_OBJECT
    Desktop desktop;

private slots:
    void initTestCase()
    {
        ostravel::theme::apply("mqt");
        QDesktopServices::setUrlHandler("file", &desktop, "open");
    }
    // Runs before each data row as well as each plain test, so a URL opened in one row cannot
    // satisfy or spoil the next.
    void init() { desktop.opened.clear(); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void documents_data()
    {
        QTest::addColumn<Open>("open");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("outcome");  // "missing", "opened", "refused", "threw"
        const struct {
            const char* name;
            Open open;
            QString file, title, what;
        } documents[] = {
            {"notices", open_notices, "THIRD-PARTY-NOTICES.txt", "Third-party notices", "notices file"},
            {"guide", open_guide, "ZB310-Config-Tool-User-Guide.pdf", "ZB310 Config Tool User Guide", "user guide"},
            {"AT spec", open_at_spec, "Ostravel-ZB310-AT-Command-Spec.pdf", "Ostravel AT Command Specification",
             "AT Command Specification"},
        };
        // Crosses three documents with four outcomes into twelve rows, named like "guide,
        // refused".
        for (const auto& d : documents) {
            for (const char* outcome : {"missing", "opened", "refused", "threw"}) {
                QTest::addRow("%s, %s", d.name, outcome) << d.open << d.file << d.title << d.what << QString(outcome);
            }
        }
    }
    void documents()
    {
        QFETCH(Open, open);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, what);
        QFETCH(QString, outcome);
        Install install;
        const QString path = install.bin() + '/' + file;
        if (outcome != "missing")
            install.ship(file);
        QStringList asked;
        // Notes the path first, so a call that throws or returns false is still counted as asked.
        const DocumentOpener opener = [&](const QString& p) {
            asked.append(p);
            if (outcome == "threw")
                throw std::runtime_error("no desktop");
            return outcome == "opened";
        };
        QWidget parent;
        const QList<Box> boxes = boxes_during([&] { open(&parent, opener, install.env); });

        // A missing file must be noticed before the opener is called at all.
        QCOMPARE(asked, outcome == "missing" ? QStringList() : QStringList{path});
        // An opener that was passed in replaces the desktop entirely: there is no second try there
        // after a refusal or an exception.
        QVERIFY(desktop.opened.isEmpty());
        if (outcome == "opened") {
            QVERIFY(boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(boxes[0].format, Qt::PlainText);
        if (outcome == "missing") {
            QCOMPARE(boxes[0].icon, QMessageBox::Information);
            QCOMPARE(boxes[0].text, "This run has no " + what + " to open: it ships with the installed application.");
        } else {
            // Refused and threw share this branch: an exception from the opener must end in the
            // same warning as a plain false, and not escape to the caller.
            QCOMPARE(boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(boxes[0].text, "Could not open the " + what + ". It is at:\n" + path);
        }
    }

    void without_an_opener_the_desktop_is_asked()
    {
        Install install;
        const QString path = install.ship("THIRD-PARTY-NOTICES.txt");
        const QList<Box> boxes = boxes_during([&] { open_notices(nullptr, {}, install.env); });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        // Placed after the list comparison, so that whatever this call opens cannot alter it.
        QVERIFY(open_with_default_app(path));
    }

    void version_line_data()
    {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QStringList>("labels");
        const QString name = "Ostravel ZB310 AT Configuration Tool";
        const QString notice = QString::fromUtf8("Copyright \u00a9 2025 MQT. All rights reserved.");
        // Without a version the line is left out altogether, which leaves two labels instead of
        // three.
        QTest::newRow("none") << std::optional<QString>() << QStringList{name, notice};
        QTest::newRow("release") << std::optional<QString>("1.3.0")
                                 << QStringList{name, "Version 1.3.0, for Ostravel firmware 1.3.0 and earlier", notice};
        // The suffix stays in the tool's version but is dropped from the firmware's:
        // 1.3.0-0abc123-dirty is paired with firmware 1.3.0.
        QTest::newRow("with a build suffix")
            << std::optional<QString>("1.3.0-0abc123-dirty")
            << QStringList{name, "Version 1.3.0-0abc123-dirty, for Ostravel firmware 1.3.0 and earlier", notice};
        // Two numbers do not make a full release, so the version is shown with no firmware named.
        QTest::newRow("two numbers") << std::optional<QString>("1.3") << QStringList{name, "Version 1.3", notice};
    }
    void version_line()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(QStringList, labels);
        Install install(version);
        AboutDialog dialog(nullptr, {}, install.env);
        QStringList shown;
        // findChildren() returns the labels in the order of the dialog's child list, so the
        // comparison below also checks their order.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown.append(label->text());
        }
        QCOMPARE(shown, labels);
        QCOMPARE(dialog.windowTitle(), QString("About ZB310 Config Tool"));
        QLabel* name = dialog.findChildren<QLabel*>().first();
        QVERIFY(name->font().bold());
        QCOMPARE(name->font().pointSize(), QLabel().font().pointSize() + 4);
    }

    // This build's own dialog pairs the tool with the firmware it is validated against.
    void this_builds_version_line()
    {
        const auto& v = ostravel::versions::VALIDATED_FIRMWARE;
        const QString release = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
        // The release is escaped so that its dots match only dots, while BUILD_SUFFIX goes in as a
        // pattern and may be absent. The anchors make the whole label match, and both halves must
        // name the same release.
        const QRegularExpression expected("\\AVersion " + QRegularExpression::escape(release) + "(?:"
                                          + ostravel::product::BUILD_SUFFIX + ")?, for Ostravel firmware "
                                          + QRegularExpression::escape(release) + " and earlier\\z");
        AboutDialog dialog(nullptr, {}, ostravel::product::running_environment());
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // Guards the index below: a failed QCOMPARE leaves the test.
        QCOMPARE(labels.size(), 3);
        QVERIFY2(expected.match(labels[1]->text()).hasMatch(), qPrintable(labels[1]->text()));
    }

    void notices_button_uses_the_dialogs_opener()
    {
        Install install;
        const QString path = install.ship("THIRD-PARTY-NOTICES.txt");
        QStringList asked;
        AboutDialog dialog(nullptr, [&](const QString& p) { asked.append(p); return true; }, install.env);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.notices_button()->text(), QString("Third-party notices"));
        QTest::mouseClick(dialog.notices_button(), Qt::LeftButton);
        QCOMPARE(asked, QStringList{path});
        QVERIFY(desktop.opened.isEmpty());
        // Opening the notices must not close the dialog.
        QVERIFY(dialog.isVisible());

        // Without an opener of its own the dialog asks the desktop; the box explains a refusal.
        AboutDialog plain(nullptr, {}, install.env);
        QTest::mouseClick(plain.notices_button(), Qt::LeftButton);
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    void close_and_escape_close_it_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Close") << false;
        QTest::newRow("Escape") << true;
    }
    void close_and_escape_close_it()
    {
        QFETCH(bool, escape);
        AboutDialog dialog(nullptr, [](const QString&) { return true; }, Install().env);
        // open() shows the dialog modally but returns at once, so the test can go on to send the
        // key or the click.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
        }
        QTRY_VERIFY(!dialog.isVisible());
        // Both ways out must count as a rejection.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void screenshot()
    {
        // A fixed version keeps the picture independent of the build that runs the test.
        Install install(QString("1.3.0"));
        AboutDialog dialog(nullptr, {}, install.env);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage();
        const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
        // The picture is saved only when a folder is named; the checks below run either way.
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath("about_dialog.png")));

        QLabel* name = dialog.findChildren<QLabel*>().first();
        // The dialog must be wide enough to show the name uncut, and the next line keeps the
        // layout from growing out of proportion.
        QVERIFY(dialog.width() >= name->sizeHint().width());
        QVERIFY(dialog.width() < 900 && dialog.height() < 400);
        // The background is the theme's window colour, and the name is drawn in its text colour.
        const QColor window = dialog.palette().color(QPalette::Window);
        // This pixel lies in the margin near the corner, clear of the labels and buttons.
        QCOMPARE(shot.pixelColor(2, 2), window);
        const QColor text = dialog.palette().color(QPalette::WindowText);
        bool found = false;
        const QRect area(name->mapTo(&dialog, QPoint(0, 0)), name->size());
        // Smoothed glyph edges blend text and background, so one pixel of the exact text colour is
        // enough. Both loops stop at the first match.
        for (int y = area.top(); y <= area.bottom() && !found; ++y) {
            for (int x = area.left(); x <= area.right() && !found; ++x)
                found = shot.pixelColor(x, y) == text;
        }
        QVERIFY(found);
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
