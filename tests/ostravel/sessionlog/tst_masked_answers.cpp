// Passphrase answers in every form the status parser reads, as a board may send them: whole, or
// cut by a time-out anywhere so that the rest arrives as discarded input or among the lines of
// the next command. Nothing of the passphrase may reach the session record or the traffic view,
// and the parser must read no passphrase from what they show.

#include "ostravel/at/serial_io.h"
#include "ostravel/at/worker.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "ostravel/status/parsers.h"
#include "support/board_rig.h"
#include "support/worker_probe.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using namespace ostravel;
using namespace ostravel::at;
using namespace ostravel::test;

namespace {

// Every passphrase below is made of these letters, and nothing else that is recorded holds one:
// not the commands, the tags, the markers, the escapes or the record's own columns, once the
// name of the query a worker asks by itself after an answer that never came is left out.
const QString SECRET_LETTERS = QStringLiteral("GHIJLMQUVWXYZ");
const QString ASKED_NAME = QStringLiteral("BTDEVNAME");

const QString CODE_READ = QStringLiteral("AT+PBSRCCONF=0,\"CODE\"");

bool holds_secret_letter(QString text)
{
    text.remove(ASKED_NAME);
    for (const QChar c : text) {
        if (SECRET_LETTERS.contains(c))
            return true;
    }
    return false;
}

// What the status parser reads as the passphrase from one answer line, or absent.
std::optional<QString> passphrase_read(const QString& line)
{
    return parse_named_value({line}, QString::fromLatin1(PASSPHRASE_TAG));
}

// The parser reads nothing, an empty passphrase or a marker (quotes around it aside).
bool reads_no_passphrase(const QString& shown)
{
    static const QRegularExpression marker(QStringLiteral(R"(\A"*<redacted:\d+( \([a-z ]+\))?>"*\z)"));
    const std::optional<QString> read = passphrase_read(shown);
    return !read || read->isEmpty() || marker.match(*read).hasMatch();
}

// Answers "ATE0" with OK and the passphrase read with `head`. The rest, `tail`, arrives after
// the read has timed out: either waiting on the port when the next command drains it, or as the
// start of the answer to whatever is written next (the worker's own name query, when it asks
// one, which is answered with a name). Any other command is then answered "OK".
class CutAnswerPort : public SerialIo
{
public:
    CutAnswerPort(QByteArray head, QByteArray tail, bool tail_drained)
        : _head(std::move(head)), _tail(std::move(tail)), _tail_drained(tail_drained)
    {
    }
    QByteArray read(qint64 max) override
    {
        const QByteArray out = _readable.left(max);
        _readable.remove(0, out.size());
        return out;
    }
    void write(const QByteArray& bytes) override
    {
        ++_writes;
        if (_writes == 1)
            _readable += "OK\r\n";
        else if (_writes == 2)
            _readable += _head;
        else if (bytes.startsWith("AT+BTDEVNAME?"))
            _readable += take_tail() + "+BTDEVNAME: \"Desk\"\r\nOK\r\n";
        else
            _readable += take_tail() + "OK\r\n";
    }
    qint64 bytes_waiting() override
    {
        // Only the drain before the next command asks; the read of the cut answer never does.
        if (_writes == 2 && _tail_drained && _readable.isEmpty())
            _readable += take_tail();
        return _readable.size();
    }
    void close() noexcept override {}

private:
    QByteArray take_tail() { return std::exchange(_tail, QByteArray()); }

    QByteArray _head;
    QByteArray _tail;
    bool _tail_drained;
    QByteArray _readable;
    int _writes = 0;
};

}  // namespace

class TestMaskedAnswers : public QObject
{
    Q_OBJECT
private slots:
    void no_passphrase_survives_data()
    {
        QTest::addColumn<QByteArray>("line");
        const auto row = [](const char* name, const QByteArray& line) { QTest::newRow(name) << line; };
        row("usual answer", "+PBSRCCONF: 0,\"CODE\",\"JQWXYZ\"");
        row("another tag", "+PBSRC: 0,\"CODE\",\"JQWXYZ\"");
        row("no tag", "0,\"CODE\",\"JQWXYZ\"");
        row("lower case", "+pbsrcconf: 0,\"code\",\"JQWXYZ\"");
        row("mixed case, nothing quoted", "+PbSrcConf: 0,CoDe,JQWXYZ");
        row("vertical tab around the tag", "+PBSRCCONF: 0,\x0b\"CODE\"\x0b,\"JQWXYZ\"");
        row("form feed around the tag", "+PBSRCCONF: 0,\x0c" "CODE\x0c,\"JQWXYZ\"");
        row("information separators around the tag", "+PBSRCCONF: 0,\x1c" "CODE\x1f,\x1d\"JQWXYZ\"\x1e");
        row("tag in doubled quotes", "0,\"\"CODE\"\",\"JQWXYZ\"");
        row("tag quoted in part", "0,\"CO\"DE,\"JQWXYZ\"");
        row("empty quotes before the value", "0,\"CODE\",\"\" JQWXYZ");
        row("text after the closing quote", "+PBSRCCONF: 0,\"CODE\",\"JQW\"XYZ");
        row("quote inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\"W\"XYZ\"");
        row("doubled quote inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\"\"WXYZ\"");
        row("commas inside quotes", "+PBSRCCONF: 0,\"CODE\",\"J,Q,W\"");
        row("no closing quote", "+PBSRCCONF: 0,\"CODE\",\"JQWXYZ");
        row("blanks everywhere", "+PBSRCCONF:   0 ,  \"CODE\"  ,   \"JQWXYZ\"  ");
        row("more fields after it", "+PBSRCCONF: 0,\"CODE\",\"JQWXYZ\",1,\"x\"");
        row("no-break space first", "0,CODE,\xc2\xa0JQWXYZ");
        row("invalid UTF-8 inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\xffW\xc3XYZ\"");
        row("encoded surrogate inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\xed\xa0\x80WXYZ\"");
        row("astral character inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\xf0\x9f\x8e\xa7WXYZ\"");
        row("right-to-left override inside", "+PBSRCCONF: 0,\"CODE\",\"JQ\xe2\x80\xaeWXYZ\"");
        row("the command echoed", "AT+PBSRCCONF=0,\"CODE\",\"JQWXYZ\"");
        row("followed by 20 KB", "+PBSRCCONF: 0,\"CODE\",\"JQWXYZ\"" + QByteArray(20000, 'a'));
    }
    void no_passphrase_survives()
    {
        QFETCH(QByteArray, line);
        // The row is a real case: the parser reads a passphrase from it.
        const std::optional<QString> secret = passphrase_read(display_text(line));
        QVERIFY(secret && holds_secret_letter(*secret));

        const QString masked = redact(wire_text(line));
        QVERIFY2(!holds_secret_letter(masked), qPrintable(masked.left(200)));
        QVERIFY2(reads_no_passphrase(masked), qPrintable(masked.left(200)));

        // Cut before anything came, in the tag, in the value, and after the whole line.
        const QByteArray answer = line + "\r\nOK\r\n";
        for (const qsizetype cut : {qsizetype(0), line.size() / 3, 2 * line.size() / 3, line.size()}) {
            for (const bool drained : {true, false}) {
                const QString where = QString("cut at %1, rest %2").arg(cut).arg(drained ? "drained" : "read");
                QTemporaryDir dir;
                const auto log = std::make_shared<SessionLog>(dir.filePath("record.log"));
                BoardRig rig;
                auto worker = rig.adopt(BoardWorker::start(
                    [&] { return std::make_unique<CutAnswerPort>(answer.left(cut), answer.mid(cut), drained); },
                    [log](const QString& direction, const QString& text) { log->wire("dev", direction, text); }));
                QVERIFY(settles(worker->submit(CODE_READ, 0.02)));
                QVERIFY(settles(worker->submit("AT+N")));
                QVERIFY(worker->close(5.0));
                log->close();

                QFile file(log->path());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString record = QString::fromUtf8(file.readAll());
                QVERIFY2(!holds_secret_letter(record), qPrintable(where + "\n" + record.left(2000)));
                for (const TranscriptRecord& r : worker->transcript()) {
                    // The traffic view shows each record as the session record writes its text.
                    const QString shown = escape_line(redact(r.text));
                    QVERIFY2(!holds_secret_letter(shown), qPrintable(where + ": " + shown.left(200)));
                    QVERIFY2(reads_no_passphrase(redact(r.text)), qPrintable(where + ": " + shown.left(200)));
                }
            }
        }
    }

    // After the cut answer is over, what the board says is recorded as it stands again.
    void records_are_plain_again_after_a_final_line()
    {
        BoardRig rig;
        auto worker = rig.adopt(BoardWorker::start([] {
            return std::make_unique<CutAnswerPort>("+PBSRCCONF: 0,\"CODE\",\"se", "cret\"\r\nOK\r\n", true);
        }));
        QVERIFY(settles(worker->submit(CODE_READ, 0.02)));
        QVERIFY(settles(worker->submit("AT+N")));
        QVERIFY(worker->close(5.0));
        const QStringList all = traffic(*worker);
        QCOMPARE(all.mid(all.indexOf("tx " + CODE_READ)),
                 (QStringList{"tx " + CODE_READ, "rx +PBSRCCONF: 0,\"CODE\",\"se",
                              "drop <redacted:11 (may hold the rest of a passphrase)>", "tx AT+N", "rx OK",
                              "tx ATE1", "rx OK"}));
        // The cut line itself is masked where it is shown.
        QCOMPARE(redact(all.at(all.indexOf("tx " + CODE_READ) + 1).mid(3)),
                 QString("+PBSRCCONF: 0,\"CODE\",\"<redacted:2>"));
    }
};

QTEST_GUILESS_MAIN(TestMaskedAnswers)
#include "tst_masked_answers.moc"
