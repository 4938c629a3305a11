#include "ostravel/product.h"
#include "ostravel/strings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

using namespace ostravel;

using Lookup = std::optional<QString> (*)(const product::Environment&);
Q_DECLARE_METATYPE(Lookup)

namespace {

// What a poppler tool prints for `pdf`, or a failure.
QString poppler(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qWarning("%s is missing: run scripts/setup (package poppler-utils)", qPrintable(tool));
        return QString();
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Line breaks and runs of blanks as single blanks, so that a phrase wrapped across lines or
// table cells is still found.
QString flattened(const QString& text)
{
    return text.simplified();
}

}  // namespace

class TestShippedDocuments : public QObject
{
    Q_OBJECT
private slots:
    void pdfs_open_and_hold_their_titles_data()
    {
        QTest::addColumn<Lookup>("lookup");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("user guide") << Lookup(product::guide_path) << QString(product::GUIDE_FILE)
                                    << QString(strings::MENU_USER_GUIDE)
                                    << QStringList{"Save configuration to board", "Retry", "Save AT session",
                                                   "Update a board in DFU mode", "Stream Explorer"};
        QTest::newRow("AT command specification")
            << Lookup(product::at_spec_path) << QString(product::AT_SPEC_FILE) << QString(strings::MENU_AT_SPEC)
            << QStringList{"AT+CGMR", "AT+PBSRCCREATE", "AT+PBSNKSTART", "+CME ERROR:", "AT+USBID?", "AT+DFU"};
    }
    void pdfs_open_and_hold_their_titles()
    {
        QFETCH(Lookup, lookup);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, words);
        // A development run finds the document beside its executable, as the program does.
        const std::optional<QString> path = lookup(product::running_environment());
        QVERIFY2(path, qPrintable(file + " is not beside the test program"));
        QVERIFY(path->endsWith('/' + file));

        const QString text = flattened(poppler("pdftotext", {"-enc", "UTF-8", *path, "-"}));
        QVERIFY2(text.startsWith(title), qPrintable(text.left(200)));
        for (const QString& word : words)
            QVERIFY2(text.contains(word), qPrintable(word));
        const QString info = poppler("pdfinfo", {*path});
        QVERIFY2(info.contains(QRegularExpression("^Title: +" + QRegularExpression::escape(title) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("^Pages: +[2-9]", QRegularExpression::MultilineOption)));
    }

    void notices_name_every_part_with_its_licence()
    {
        const std::optional<QString> path = product::notices_path(product::running_environment());
        QVERIFY(path);
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith("THIRD-PARTY NOTICES"));
        QVERIFY2(!text.contains(QRegularExpression("@[A-Z_]+@")), "a version was left unfilled");
        // Each part with the version built against, and its licence text in full.
        for (const char* part : {"1. Qt 6.", "2. libqrencode 4.", "3. toml++ 3.", "4. Inter typeface "})
            QVERIFY2(text.contains(part), part);
        for (const char* licence : {"GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3",
                                    "GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 2.1",
                                    "GNU GENERAL PUBLIC LICENSE\n                       Version 3",
                                    "Apache License\n                           Version 2.0", "License: OFL-1.1",
                                    "License: Expat", "Upstream-Name: qrencode", "Upstream-Name: toml++"})
            QVERIFY2(text.contains(licence), licence);
    }
};

QTEST_APPLESS_MAIN(TestShippedDocuments)
#include "tst_shipped_documents.moc"
