/*
 * Holds the documents that ship with the program against the program itself. PDFs are turned into
 * text by the poppler tools and searched for titles and phrases; the licence notices are searched
 * directly. For the AT commands, two sets are gathered, the heads written in source literals and
 * the full commands made by the builders, and both are looked up in the Markdown specification,
 * then the heads in its PDF. The tests share no state, so they can run in any order or alone.
 */
#include "ostravel/control/board_ops.h"
#include "ostravel/control/explore.h"
#include "ostravel/control/scan.h"
#include "ostravel/control/sink_ops.h"
#include "ostravel/control/source_start.h"
#include "ostravel/product.h"
#include "ostravel/status/queries.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"
#include "support/command_forms.h"
#include "support/status_fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <map>
#include <optional>
#include <set>

using namespace ostravel;

using Lookup = std::optional<QString> (*)(const product::Environment&);
// Lets a function pointer of this type travel in a Qt Test data column and come back through
// QFETCH.
Q_DECLARE_METATYPE(Lookup)

namespace {

// What a poppler tool prints for `pdf`, or a failure.
QString poppler(const QString& tool, const QStringList& arguments)
{
    // A missing tool gives a warning and an empty text, not a failure at this point; the caller's
    // check on the content is what then fails.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qWarning("%s is missing: run scripts/setup (package poppler-utils)", qPrintable(tool));
        return QString();
    }
    QProcess process;
    process.start(program, arguments);
    // Covers a program that did not start, one still running after 60 seconds, a crash and a
    // non-zero exit code. Any output is dropped in these cases, so half a document is not mistaken
    // for a whole one.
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
    // Also trims both ends, which the check that a document starts with its title relies on.
    return text.simplified();
}

QString read_text(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, with no error of its own.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Each head of an AT command that the program's sources write in a string literal, with the
// first file that writes it.
std::map<QString, QString> command_heads_in_sources(const QString& root)
{
    std::map<QString, QString> heads;
    // Limited to the src tree, so literals in the tests do not count as commands the program
    // sends.
    QDirIterator files(root + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        for (const QString& literal : test::string_literals(read_text(path))) {
            const QString head = test::command_head(literal);
            // An empty head marks a literal that is no command. emplace keeps the entry already
            // there, so later files do not replace the one named for a head.
            if (!head.isEmpty())
                heads.emplace(head, QDir(root).relativeFilePath(path));
        }
    }
    return heads;
}

// The commands the builders make from values that reach every form they have: the status
// poller's queries, and the steps of every operation as the runner first builds them.
QStringList built_commands()
{
    QStringList out{broadcast_state(0),     broadcast_name(0),         subgroups_read(0),
                    subgroup_lang(0, 1),    subgroup_channel(0, 1),    subgroup_name(0, 1),
                    subgroup_streams(0, 1), stream_location(0, 1, 0),  preset_read(0),
                    code_read(0),           identifier_read(0)};
    // Queries without parameters are constants, so they are added as they stand.
    for (const QLatin1StringView fixed : {BROADCAST_STATE, BROADCAST_NAME, INPUT_SOURCE, INPUT_LIST, DEVICE_NAME,
                                          INSTANCE_RANGE, USB_ID, SINK_STATE, SINK_LOCATION, SINK_LANGUAGE})
        out << QString(fixed);
    // Turns each step of an operation into its command text without sending anything. It works on
    // a copy of the state and puts in instance 0 where the operation has set none, so that steps
    // which need an instance can be built.
    const auto steps_of = [&out](const Operation& operation) {
        OpState state = operation.state;
        if (!state.contains("instance"))
            state.set("instance", 0);
        for (const Step& step : operation.steps)
            out << step.command(state);
    };
    for (const OperationPtr& operation : {stop_broadcast(), reboot(), factory_reset(), save_configuration(),
                                          make_source(0), set_input_source(1), set_usb_id(0x1915, 0x530a),
                                          set_board_name("Hall a")})
        steps_of(*operation);

    // The optional fields are filled in so that the commands carrying them get built. The stereo
    // copy differs in two switches only, split and encryption; its code, languages and names stay
    // set.
    SourceConfig dual("Hall a");
    dual.split = true;
    dual.preset = 3;
    dual.encrypted = true;
    dual.code = "secret12";
    dual.identifier = "abc";
    dual.languages = {"eng", "ara"};
    dual.names = {"Main hall", "Side room"};
    SourceConfig stereo = dual;
    stereo.split = false;
    stereo.encrypted = false;
    // The steps of a start depend on the status handed in, so each configuration is tried against
    // an idle board, a streaming one and an idle one read through as split: six operations in all.
    BoardStatus idle, streaming, idle_split;
    test::read_through(idle);
    test::read_through(streaming);
    streaming.broadcast_number = STREAMING_NUMBER;
    test::split_read_through(idle_split);
    for (const SourceConfig& config : {dual, stereo}) {
        for (const BoardStatus* status : {&idle, &streaming, &idle_split})
            steps_of(*start_source(config, 0, *status, QString("1.3.0")));
    }

    const Broadcast hall("Hall a", "1A2B3C", true, QString("C0:11:22:33:44:55"), QString("1"), QString("0"));
    // One sink is chosen from a found broadcast, the other has no broadcast and goes by a typed
    // name. Both are needed because they start from different data.
    SinkConfig picked(hall);
    picked.location = 1;
    picked.language = "eng";
    picked.code = "secret pass";
    SinkConfig typed(std::nullopt);
    typed.name = "Hall";
    typed.exact = true;
    typed.code = "secret pass";
    // The two versions lie on either side of the 1.2.2 floors for sink configuration and for
    // starting by id, so commands for older and newer firmware are both built. A new floor outside
    // this span needs another version here.
    for (const char* firmware : {"1.3.0", "1.2.1"}) {
        for (const SinkConfig& config : {picked, typed})
            steps_of(start_sink(config, 0, nullptr, QString(firmware)));
    }
    steps_of(stop_sink());
    steps_of(scan_for_broadcasts());
    steps_of(explore_broadcast(hall));
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row.
class TestShippedDocuments : public QObject
{
    Q_OBJECT
private slots:
    // Column names and types must match the QFETCH lines of the test below. To cover another PDF,
    // add a row with its lookup, its file name, its title and phrases that must appear in it.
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
        // QVERIFY2 returns from the test when it fails, so the path is not dereferenced below
        // while absent.
        QVERIFY2(path, qPrintable(file + " is not beside the test program"));
        // The slash makes the whole file name count, not just its ending.
        QVERIFY(path->endsWith('/' + file));

        // The final "-" sends the text to standard output, where poppler reads it; otherwise
        // pdftotext would write a file.
        const QString text = flattened(poppler("pdftotext", {"-enc", "UTF-8", *path, "-"}));
        QVERIFY2(text.startsWith(title), qPrintable(text.left(200)));
        for (const QString& word : words)
            QVERIFY2(text.contains(word), qPrintable(word));
        const QString info = poppler("pdfinfo", {*path});
        // Checks the title in the PDF's metadata, separately from the one printed on the page. The
        // title is escaped so that it matches literally, and the multiline option ties ^ and $ to
        // a single line of the output.
        QVERIFY2(info.contains(QRegularExpression("^Title: +" + QRegularExpression::escape(title) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("^Pages: +[2-9]", QRegularExpression::MultilineOption)));
    }

    // The AT command document describes every command the program can send: each command
    // head its sources write, and the form of every command its builders make. A head that takes
    // fields must be among the built commands, so that no form of a new command goes unchecked.
    void every_command_sent_is_described()
    {
        const std::optional<QString> root = product::running_environment().source_root;
        if (!root)
            QSKIP("an installed build has no source tree to read");
        const std::set<QString> described = test::documented_forms(read_text(*root + "/docs/at-commands.md"));
        // A source literal such as "AT+PBSRCCONF=" stops before its fields and cannot equal a full
        // form, so the heads of the documented forms are kept as well.
        std::set<QString> described_heads;
        for (const QString& form : described)
            described_heads.insert(test::head_of(form));
        const std::map<QString, QString> heads = command_heads_in_sources(*root);
        // Guards the scan itself: if it found nothing, the loop over heads below would pass
        // without checking anything.
        for (const char* known : {"ATE0", "ATE1", "AT+CGMR", "AT+PBSRCCONF=", "AT+DFU"})
            QVERIFY2(heads.count(known), known);

        // Gaps are collected rather than failed one by one, so a single run names them together.
        QStringList missing;
        std::set<QString> built_heads;
        for (const QString& command : built_commands()) {
            const QString form = test::command_form(command);
            built_heads.insert(test::head_of(form));
            if (!described.count(form))
                missing << form + " (sent as " + command + ")";
        }
        for (const auto& [head, file] : heads) {
            // A head ending in "=" needs some documented form with that head; any other head is a
            // complete command and must be documented as it stands. Only a documented head reaches
            // the second branch, which fails at once if built_commands makes nothing with it.
            if (!(head.endsWith('=') ? described_heads.count(head) : described.count(head)))
                missing << head + " (written in " + file + ")";
            else if (head.endsWith('=') && !built_heads.count(head))
                QFAIL(qPrintable(head + " (written in " + file + ") is built nowhere in this test: add its builder"));
        }
        // Different configurations and states can build the same command, which would otherwise be
        // listed several times.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable("not in docs/at-commands.md: " + missing.join("; ")));

        // The shipped document is made from that source, and holds every head as well.
        const std::optional<QString> pdf = product::at_spec_path(product::running_environment());
        QVERIFY(pdf);
        // Uses the heads from the sources, not the full forms. If the conversion fails the text is
        // empty, and the first head looked up reports it.
        const QString shipped = flattened(poppler("pdftotext", {"-enc", "UTF-8", *pdf, "-"}));
        for (const auto& [head, file] : heads)
            QVERIFY2(shipped.contains(head), qPrintable(head + " is not in the shipped document"));
    }

    void notices_name_every_part_with_its_licence()
    {
        const std::optional<QString> path = product::notices_path(product::running_environment());
        QVERIFY(path);
        // Opened here rather than through read_text, so that a file that cannot be opened fails as
        // such and not as a missing heading.
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith("THIRD-PARTY NOTICES"));
        // Looks for a placeholder still in place: capitals and underscores between two @ signs.
        QVERIFY2(!text.contains(QRegularExpression("@[A-Z_]+@")), "a version was left unfilled");
        // Each part with the version built against, and its licence text in full.
        for (const char* part : {"1. Qt 6.", "2. libqrencode 4.", "3. toml++ 3.", "4. Inter typeface "})
            QVERIFY2(text.contains(part), part);
        // The text is not flattened here, so line breaks and indentation must match exactly. The
        // version line is part of the phrase because the name alone would not tell version 3 of
        // the lesser licence from 2.1.
        for (const char* licence : {"GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3",
                                    "GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 2.1",
                                    "GNU GENERAL PUBLIC LICENSE\n                       Version 3",
                                    "Apache License\n                           Version 2.0", "License: OFL-1.1",
                                    "License: Expat", "Upstream-Name: qrencode", "Upstream-Name: toml++"})
            QVERIFY2(text.contains(licence), licence);
    }
};

// Creates no application object, so the tests have no event loop to lean on; QProcess manages
// without one through its blocking waitForFinished.
QTEST_APPLESS_MAIN(TestShippedDocuments)
#include "tst_shipped_documents.moc"
