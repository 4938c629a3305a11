/*
 * Checks what source_share answers for a board's status and firmware version: a share with the
 * URI, name and encryption state, or a refusal with the sentence to show. Most rows copy hall(), a
 * status that can be shared, and change a few fields, so the table also records which refusal wins
 * when several apply. The answers slot asks twice for each row, with a null status where the board
 * has not been polled. Expected URIs are mostly built on HALL, which has to stay in step with
 * hall().
 */
#include "ostravel/share/source_share.h"
#include "ostravel/status/record.h"
#include "support/metatypes.h"

#include <QtTest>

using ostravel::BoardStatus;
using ostravel::Reading;
using ostravel::bau::source_share;

Q_DECLARE_METATYPE(BoardStatus)

namespace {

// The refusals are compared word for word, so a change of wording in source_share has to be made
// here as well.
const QString NOT_READ = "the broadcast's settings have not been read from the board yet";
const QString READ_FAILED =
    QString::fromUtf8("the broadcast's settings could not be read from the board \u2014 press Refresh to read it again");
const QString NOT_UNDERSTOOD = "the board reports broadcast settings a code cannot carry";
const QString NAME_LENGTH = "a code needs a broadcast name of 4 to 32 characters";

// A reading that succeeded: text, with no error and no flag. A default Reading(), with neither
// text nor error, stands for one not read yet.
Reading value(const QString& text)
{
    Reading r;
    r.text = text;
    return r;
}

// Has an error and no text, which is what sets it apart from a reading not made yet.
Reading failed()
{
    Reading r;
    r.error = "the board did not answer";
    return r;
}

// The text is there but flagged, and the rows expect a needed field in this state to be refused
// like a failed read.
Reading unrecognised(const QString& text)
{
    Reading r = value(text);
    r.unrecognised = true;
    return r;
}

// The text is a description rather than a value from the board, so it must not end up in a share
// as a name or a language.
Reading described(const QString& text)
{
    Reading r = value(text);
    r.placeholder = true;
    return r;
}

// A Source broadcast fully read: "Hall B", 00ABCD, encryption off, preset 2, one subgroup.
BoardStatus hall()
{
    BoardStatus s;
    s.name = value("Hall B");
    s.identifier = value("00ABCD");
    s.code = described("encryption off");
    s.encrypted = false;
    s.preset_value = 2;
    s.subgroup_count = 1;
    return s;
}

// Sets the state and the code together, as the code is only used while encryption is on.
BoardStatus encrypted(const QString& passphrase)
{
    BoardStatus s = hall();
    s.encrypted = true;
    s.code = value(passphrase);
    return s;
}

BoardStatus two_languages(const Reading& first, const Reading& second)
{
    BoardStatus s = hall();
    s.subgroup_count = 2;
    // Stream 0 gives the language of the first subgroup and stream 1 that of the second.
    s.streams[0].lang = first;
    s.streams[1].lang = second;
    return s;
}

// Stops after the identifier with a single semicolon, so a row can append further fields. With
// nothing to add, one more semicolon ends the URI. HQ:1 comes from preset 2, and one subgroup adds
// no NS.
const QString HALL = "BLUETOOTH:UUID:184F;BN:SGFsbCBC;HQ:1;BI:00ABCD;";

}  // namespace

class TestSourceShare : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        // False passes a null status. The other columns still need a value, hence the
        // BoardStatus() in those rows.
        QTest::addColumn<bool>("polled");
        QTest::addColumn<BoardStatus>("status");
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<QString>("refusal");  // empty: shared
        QTest::addColumn<QString>("uri");

        // No version known, as opposed to a version text that cannot be read, such as "v?" below.
        const std::optional<QString> none;
        const std::optional<QString> current = QString("1.4.0");
        // The reference return type is needed: the values must be streamed into the row QTest
        // keeps, and QTestData cannot be copied.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        // With no status either, this shows that old firmware is reported before a missing poll.
        row("firmware before the identifier, no status")
            << false << BoardStatus() << std::optional<QString>("1.1.0")
            << "the broadcast identifier needs firmware 1.2, and this board reports 1.1.0 (firmware release notes)"
            << "";
        row("firmware before the identifier wins over a share")
            << true << hall() << std::optional<QString>("1.1.9")
            << "the broadcast identifier needs firmware 1.2, and this board reports 1.1.9 (firmware release notes)"
            << "";
        row("no firmware, no status") << false << BoardStatus() << none << NOT_READ << "";
        // A version that cannot be read does not count as too old, so the answer moves on to the
        // status.
        row("unreadable firmware, no status") << false << BoardStatus() << std::optional<QString>("v?") << NOT_READ << "";
        // The floor itself is accepted: 1.2.0 shares where 1.1.9 is refused.
        row("firmware at the floor") << true << hall() << std::optional<QString>("1.2.0") << "" << HALL + ";";

        // Both states are set so that the row settles which one is reported.
        BoardStatus missing_and_refreshing = hall();
        missing_and_refreshing.instance_missing = true;
        missing_and_refreshing.refreshing = true;
        row("no broadcast beats a re-read") << true << missing_and_refreshing << current
                                            << "the board has no broadcast; press Start to create one" << "";
        BoardStatus refreshing = hall();
        refreshing.refreshing = true;
        row("a re-read") << true << refreshing << current
                         << QString::fromUtf8("the board is being read \u2014 the controls unlock when the read completes")
                         << "";

        // With encryption off the code is not looked at: a failed read does not block the share,
        // and a value left there does not appear as BC.
        BoardStatus off_code_failed = hall();
        off_code_failed.code = failed();
        row("encryption off, its code read failed") << true << off_code_failed << current << "" << HALL + ";";
        BoardStatus off_code_value = hall();
        off_code_value.code = value("never shown");
        row("encryption off, a code value is never used") << true << off_code_value << current << "" << HALL + ";";

        // While encryption is unknown there is no share, and the state of the code reading picks
        // the sentence: failed or unrecognised gives READ_FAILED, unread gives NOT_READ.
        BoardStatus unknown_failed = hall();
        unknown_failed.encrypted.reset();
        unknown_failed.code = failed();
        row("encryption unknown, code failed") << true << unknown_failed << current << READ_FAILED << "";
        BoardStatus unknown_unread = hall();
        unknown_unread.encrypted.reset();
        unknown_unread.code = Reading();
        row("encryption unknown, code unread") << true << unknown_unread << current << NOT_READ << "";
        BoardStatus unknown_unrecognised = hall();
        unknown_unrecognised.encrypted.reset();
        unknown_unrecognised.code = unrecognised("BC?");
        row("encryption unknown, code unrecognised") << true << unknown_unrecognised << current << READ_FAILED << "";

        // The passphrase "x" is only a filler, replaced on the next line.
        BoardStatus on_failed = encrypted("x");
        on_failed.code = failed();
        row("encryption on, code failed") << true << on_failed << current << READ_FAILED << "";
        BoardStatus on_unread = encrypted("x");
        on_unread.code = Reading();
        row("encryption on, code unread") << true << on_unread << current << NOT_READ << "";

        // The name alone would give NOT_UNDERSTOOD. A failed read is reported ahead of it, even
        // though the name comes first in the URI.
        BoardStatus failed_beats_described = hall();
        failed_beats_described.identifier = unrecognised("\"XYZ\"");
        failed_beats_described.name = described("not configured");
        row("failed identifier beats described name") << true << failed_beats_described << current << READ_FAILED << "";
        BoardStatus empty_name = hall();
        // The description has 7 characters, a valid length for a name, so only the placeholder
        // flag can refuse it.
        empty_name.name = described("(empty)");
        row("described name") << true << empty_name << current << NOT_UNDERSTOOD << "";
        BoardStatus name_failed = hall();
        name_failed.name = failed();
        row("name failed") << true << name_failed << current << READ_FAILED << "";
        BoardStatus name_unread = hall();
        name_unread.name = Reading();
        row("name unread") << true << name_unread << current << NOT_READ << "";
        BoardStatus identifier_unread = hall();
        identifier_unread.identifier = Reading();
        row("identifier unread") << true << identifier_unread << current << NOT_READ << "";

        // The user gets a sentence of its own for the length, not the Broadcast_Name message of
        // the URI writer.
        BoardStatus short_name = hall();
        short_name.name = value("abc");
        row("3 characters") << true << short_name << current << NAME_LENGTH << "";
        BoardStatus long_name = hall();
        long_name.name = value(QString(33, u'n'));
        row("33 characters") << true << long_name << current << NAME_LENGTH << "";
        BoardStatus four = hall();
        four.name = value("Wide");
        row("4 characters") << true << four << current << "" << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;HQ:1;BI:00ABCD;;";
        BoardStatus astral = hall();
        // 64 UTF-16 units but 32 characters, so the length has to be counted in code points here
        // too.
        astral.name = value(QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(32));
        row("32 astral characters") << true << astral << current << ""
                                    << "BLUETOOTH:UUID:184F;BN:" + QString("8J+OtfCfjrXwn461").repeated(10)
                                           + "8J+OtfCfjrU=;HQ:1;BI:00ABCD;;";

        BoardStatus not_hex = hall();
        not_hex.identifier = value("00ABCG");
        row("identifier not hexadecimal") << true << not_hex << current << NOT_UNDERSTOOD << "";
        BoardStatus prefixed = hall();
        // C's strtoll in base 16 would take the prefix and yield 0x12, so a successful conversion
        // is not enough to accept the text.
        prefixed.identifier = value("0x12");
        row("identifier with a 0x prefix") << true << prefixed << current << NOT_UNDERSTOOD << "";
        BoardStatus empty_identifier = hall();
        empty_identifier.identifier = value("");
        row("empty identifier") << true << empty_identifier << current << NOT_UNDERSTOOD << "";
        BoardStatus wide_identifier = hall();
        // Valid hexadecimal, but one above FFFFFF.
        wide_identifier.identifier = value("1000000");
        row("identifier over three octets") << true << wide_identifier << current << NOT_UNDERSTOOD << "";

        // Starts from a fresh hall() on each call, so no preset carries over. In the rows, 2 and 3
        // give HQ:1, 0 and 5 give SQ:1, and an unset preset or 6 gives neither field and still
        // shares.
        const auto preset = [](std::optional<qint64> number) {
            BoardStatus s = hall();
            s.preset_value = number;
            return s;
        };
        row("preset 3") << true << preset(3) << current << "" << HALL + ";";
        row("preset 5") << true << preset(5) << current << "" << "BLUETOOTH:UUID:184F;BN:SGFsbCBC;SQ:1;BI:00ABCD;;";
        row("preset 0") << true << preset(0) << current << "" << "BLUETOOTH:UUID:184F;BN:SGFsbCBC;SQ:1;BI:00ABCD;;";
        row("no preset") << true << preset(std::nullopt) << current << "" << "BLUETOOTH:UUID:184F;BN:SGFsbCBC;BI:00ABCD;;";
        row("preset 6") << true << preset(6) << current << "" << "BLUETOOTH:UUID:184F;BN:SGFsbCBC;BI:00ABCD;;";

        // The entry is 04 04 followed by the letters in lower case, so ENG is written as eng. The
        // unread language leaves a blank SM in its place and does not refuse the share.
        row("two subgroups, ENG and unread") << true << two_languages(value("ENG"), Reading()) << current << ""
                                             << HALL + "NS:2;SM:BARlbmc=;SM:;;";
        // The language is on the second subgroup only, so the blank SM comes first. BC goes
        // between the identifier and NS.
        BoardStatus secret = two_languages(Reading(), value("eng"));
        secret.encrypted = true;
        secret.code = value("secret123");
        row("two subgroups after the code") << true << secret << current << ""
                                            << HALL + "BC:c2VjcmV0MTIz;NS:2;SM:;SM:BARlbmc=;;";
        // Two and seven letters: only three-letter codes are carried. With no usable language the
        // SM fields are left out altogether, not written blank.
        row("two subgroups, no language usable")
            << true << two_languages(value("en"), value("english")) << current << "" << HALL + "NS:2;;";
        // Both texts have three characters, so it is the kind of character that rules them out.
        row("digit, non-ASCII")
            << true << two_languages(value("e1g"), value(QString::fromUtf8("\xC3\xA9ng"))) << current << ""
            << HALL + "NS:2;;";
        // Unlike the name or the identifier, a language that is described or could not be read
        // does not stop the share.
        row("not set, failed") << true << two_languages(described("not set"), failed()) << current << ""
                               << HALL + "NS:2;;";
        // "abc" would pass as a language by its letters; the flag alone keeps it out.
        row("unrecognised, empty") << true << two_languages(unrecognised("abc"), value("")) << current << ""
                                   << HALL + "NS:2;;";
        // With a single subgroup neither NS nor SM is written, even when its language is known. An
        // unknown count, below, gives the same text.
        BoardStatus one = two_languages(value("eng"), value("deu"));
        one.subgroup_count = 1;
        row("one subgroup with a language") << true << one << current << "" << HALL + ";";
        BoardStatus uncounted = two_languages(value("eng"), value("deu"));
        uncounted.subgroup_count.reset();
        row("subgroups not counted") << true << uncounted << current << "" << HALL + ";";
        // The third subgroup has no language reading, so its SM is blank, but the count still says
        // 3.
        BoardStatus three = two_languages(value("eng"), value("deu"));
        three.subgroup_count = 3;
        row("three counted, two read") << true << three << current << ""
                                       << HALL + "NS:3;SM:BARlbmc=;SM:BARkZXU=;SM:;;";

        BoardStatus garbled_count = two_languages(value("eng"), value("deu"));
        // The cast comes first because shifting a plain int by 40 is undefined. Cut down to 32
        // bits the count would be 0 and pass for no subgroups, so it has to be checked at full
        // width, and before a list of that size is made.
        garbled_count.subgroup_count = qint64(1) << 40;
        row("a subgroup count no broadcast can carry") << true << garbled_count << current << NOT_UNDERSTOOD << "";

        row("passphrase of 16 octets") << true << encrypted(QString(16, u'p')) << current << ""
                                       << HALL + "BC:cHBwcHBwcHBwcHBwcHBwcA==;;";
        // One octet over the limit of the code. The answer is the general sentence, not the
        // writer's own message about 16 octets.
        row("passphrase of 17 octets") << true << encrypted(QString(17, u'p')) << current << NOT_UNDERSTOOD << "";
    }
    void answers()
    {
        QFETCH(bool, polled);
        QFETCH(BoardStatus, status);
        QFETCH(std::optional<QString>, firmware);
        QFETCH(QString, refusal);
        QFETCH(QString, uri);

        // The status stays in this slot and is passed by address; null means the board has not
        // been polled.
        const auto answer = source_share(polled ? &status : nullptr, firmware);
        // An empty refusal column means a share is expected. The two checks together require
        // exactly one of share and refusal to be set.
        QCOMPARE(answer.share.has_value(), refusal.isEmpty());
        QCOMPARE(answer.refusal.has_value(), !refusal.isEmpty());
        if (answer.refusal)
            QCOMPARE(*answer.refusal, refusal);
        // Reading through the name and the encryption state relies on a share being given only
        // when both are known.
        if (answer.share) {
            QCOMPARE(answer.share->uri, uri);
            QCOMPARE(answer.share->name, *status.name.text);
            QCOMPARE(answer.share->encrypted, *status.encrypted);
        }
        // Nothing is kept between calls.
        const auto again = source_share(polled ? &status : nullptr, firmware);
        QCOMPARE(again.share, answer.share);
        QCOMPARE(again.refusal, answer.refusal);
    }

    // The plainest share, with its fields written out in full. The firmware is unknown here, which
    // does not prevent sharing.
    void hall_b_share()
    {
        const BoardStatus status = hall();
        const auto answer = source_share(&status, std::nullopt);
        QVERIFY(answer.share);
        // Share is filled in the order URI, name, encrypted. The extra parentheses keep its commas
        // inside one macro argument.
        QCOMPARE(*answer.share, (ostravel::bau::Share{"BLUETOOTH:UUID:184F;BN:SGFsbCBC;HQ:1;BI:00ABCD;;", "Hall B", false}));
        QVERIFY(!answer.refusal);
    }
};

QTEST_GUILESS_MAIN(TestSourceShare)
#include "tst_source_share.moc"
