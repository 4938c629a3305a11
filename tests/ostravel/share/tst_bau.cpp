/*
 * Pins down the exact text a broadcast record is written as, the message it is refused with, and
 * the octets of a language entry. The larger tests come in pairs: a slot ending in _data fills a
 * table, and QTest runs the slot of the same name without that ending once for each row. QFETCH
 * finds a column by its name and type, so the two slots must agree on both. Rows mostly start from
 * a record that has just a valid name and change the fields under test, so a mismatch points at
 * those fields.
 */
#include "ostravel/share/bau.h"

#include <QtTest>

#include <stdexcept>

using ostravel::bau::BroadcastAudioUri;
using ostravel::bau::Subgroup;

// Lets a table column hold the record and QFETCH take it back. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(BroadcastAudioUri)

namespace {

// Sets the name and leaves the other fields at their defaults. The rows use "Wide" because four
// characters is the shortest name accepted.
BroadcastAudioUri named(const QString& name)
{
    BroadcastAudioUri uri;
    uri.name = name;
    return uri;
}

QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// An astral character: one code point, two UTF-16 units, four UTF-8 octets.
const QString NOTE = QString::fromUtf8("\xF0\x9F\x8E\xB5");

}  // namespace

class TestBau : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        // Values are streamed into a row in the order the columns are added here.
        QTest::addColumn<BroadcastAudioUri>("uri");
        QTest::addColumn<QString>("expected");

        BroadcastAudioUri lobby = named("Lobby");
        lobby.broadcast_id = 0x1A2B3C;
        lobby.standard_quality = true;
        QTest::newRow("lobby") << lobby << "BLUETOOTH:UUID:184F;BN:TG9iYnk=;SQ:1;BI:1A2B3C;;";

        QTest::newRow("name only") << named("Wide") << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;;";
        // The longest name allowed: 32 octets become 44 base64 characters, the last one padding.
        QTest::newRow("32 characters") << named(repeated("x", 32))
                                       << "BLUETOOTH:UUID:184F;BN:eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHg=;;";
        // The limit counts code points: this name passes with 32 of them, though it has 64 UTF-16
        // units. Three notes are 12 octets, or 16 base64 characters, so ten repeats cover 30 notes
        // and the shorter tail covers the last two.
        QTest::newRow("32 astral characters, 128 octets")
            << named(repeated(NOTE, 32))
            << "BLUETOOTH:UUID:184F;BN:" + repeated("8J+OtfCfjrXwn461", 10) + "8J+OtfCfjrU=;;";
        // The literal is split because B, C and D are hexadecimal digits and would otherwise be
        // read as part of the \x80 escape.
        QTest::newRow("4 characters, one not ASCII") << named(QString::fromUtf8("\xC3\x80" "BCD"))
                                                    << "BLUETOOTH:UUID:184F;BN:w4BCQ0Q=;;";

        BroadcastAudioUri low = named("Wide");
        // Zero is an identifier like another: the field is written because it is set, not because
        // it is non-zero, and is padded to six digits.
        low.broadcast_id = 0;
        QTest::newRow("identifier 0") << low << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;BI:000000;;";
        BroadcastAudioUri high = named("Wide");
        high.broadcast_id = 0xFFFFFF;
        QTest::newRow("identifier max") << high << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;BI:FFFFFF;;";

        BroadcastAudioUri code16 = named("Wide");
        // 16 octets is the longest code accepted; code17 below is one over.
        code16.code = repeated("a", 16);
        QTest::newRow("code of 16 octets")
            << code16 << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;BC:YWFhYWFhYWFhYWFhYWFhYQ==;;";

        BroadcastAudioUri both = named("Wide");
        // Set in the opposite order to the text, to show that the writer fixes the order of the
        // fields.
        both.high_quality = true;
        both.standard_quality = true;
        QTest::newRow("SQ before HQ") << both << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;SQ:1;HQ:1;;";

        BroadcastAudioUri addressed = named("Wide");
        // Colons and lower case are accepted on input and are gone from the text: twelve
        // upper-case digits remain. The address type comes just before the address.
        addressed.address = "aa:bb:cc:dd:ee:ff";
        addressed.random_address = true;
        addressed.high_quality = true;
        addressed.broadcast_id = 0x10;
        QTest::newRow("address between quality and identifier")
            << addressed << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;HQ:1;AT:1;AD:AABBCCDDEEFF;BI:000010;;";
        BroadcastAudioUri bare = named("Wide");
        // random_address is left alone here, so its default is what gives AT:0.
        bare.address = "aabbccddeeff";
        QTest::newRow("address without colons, public")
            << bare << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;AT:0;AD:AABBCCDDEEFF;;";

        BroadcastAudioUri numbers = named("Wide");
        // Padding differs by field: the sid 0x0A is written as A, the interval 0x12 as four
        // digits, 0012, and the identifier as six.
        numbers.sid = 0x0A;
        numbers.pa_interval = 0x12;
        numbers.broadcast_id = 0xABCDEF;
        numbers.code = "x";
        // Five octets: a length of 4, the type 4 and three letters. The split keeps the f out of
        // the \x04 escape.
        numbers.announcement_metadata = QByteArray("\x04\x04" "fra", 5);
        QTest::newRow("AS, BI, BC, PI, PM in order")
            << numbers << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;AS:A;BI:ABCDEF;BC:eA==;PI:0012;PM:BARmcmE=;;";

        BroadcastAudioUri second_meta = named("Wide");
        // Once one subgroup has metadata, each gets an SM field, blank where there is none, since
        // only the position tells which subgroup a value belongs to. BS and NB are left out
        // because neither subgroup sets them.
        second_meta.subgroups = {Subgroup{}, Subgroup{{}, {}, QByteArray("\x04\x04" "fra", 5)}};
        QTest::newRow("only the second subgroup has metadata")
            << second_meta << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;NS:2;SM:;SM:BARmcmE=;;";
        BroadcastAudioUri plain_groups = named("Wide");
        plain_groups.subgroups = {Subgroup{}, Subgroup{}};
        QTest::newRow("subgroups without members") << plain_groups << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;NS:2;;";
        BroadcastAudioUri synced = named("Wide");
        synced.subgroups = {Subgroup{1, {}, {}}, Subgroup{}};
        QTest::newRow("bis_sync in the first only") << synced << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;NS:2;BS:1;BS:;;";
        BroadcastAudioUri all = named("Wide");
        // Numbers are hexadecimal, so 17 is written as 11. The first subgroup's metadata is empty
        // but set, which is enough to bring in the SM fields; the second's is not set, and both
        // come out blank.
        all.subgroups = {Subgroup{0x1F, 2, QByteArray()}, Subgroup{{}, 17, {}}};
        QTest::newRow("BS, then NB, then SM; empty metadata is present")
            << all << "BLUETOOTH:UUID:184F;BN:V2lkZQ==;NS:2;BS:1F;BS:;NB:2;NB:11;SM:;SM:;;";
    }
    void text()
    {
        QFETCH(BroadcastAudioUri, uri);
        QFETCH(QString, expected);
        QCOMPARE(uri.text(), expected);
        QCOMPARE(uri.text(), expected);  // checks and text do not depend on an earlier call
    }

    void refused_data()
    {
        QTest::addColumn<BroadcastAudioUri>("uri");
        QTest::addColumn<QString>("message");

        QTest::newRow("3 characters") << named("abc") << "Broadcast_Name must be 4 to 32 characters, not 3";
        QTest::newRow("33 characters") << named(repeated("x", 33))
                                       << "Broadcast_Name must be 4 to 32 characters, not 33";
        // 66 UTF-16 units, yet the message must say 33.
        QTest::newRow("33 astral characters")
            << named(repeated(NOTE, 33)) << "Broadcast_Name must be 4 to 32 characters, not 33";
        // A check on QString::size() would see 4 here and let the name through.
        QTest::newRow("2 astral characters are 4 UTF-16 units")
            << named(repeated(NOTE, 2)) << "Broadcast_Name must be 4 to 32 characters, not 2";

        BroadcastAudioUri over = named("Wide");
        // One more than the largest value six hexadecimal digits can hold.
        over.broadcast_id = 0x1000000;
        QTest::newRow("identifier over three octets") << over << "Broadcast_ID is three octets";
        BroadcastAudioUri negative = named("Wide");
        negative.broadcast_id = -1;
        QTest::newRow("identifier -1") << negative << "Broadcast_ID is three octets";

        BroadcastAudioUri code17 = named("Wide");
        code17.code = repeated("a", 17);
        QTest::newRow("code of 17 octets") << code17 << "Broadcast_Code is 1 to 16 octets";
        BroadcastAudioUri empty_code = named("Wide");
        // A code that is set but empty is refused, while one never set just leaves BC out.
        empty_code.code = QString();
        QTest::newRow("empty code") << empty_code << "Broadcast_Code is 1 to 16 octets";
        BroadcastAudioUri wide_code = named("Wide");
        // The code is measured in UTF-8 octets, unlike the name: the accented letter takes two, so
        // 2 + 15 = 17.
        wide_code.code = QString::fromUtf8("\xC3\xA9") + repeated("a", 15);
        QTest::newRow("16 characters, 17 octets") << wide_code << "Broadcast_Code is 1 to 16 octets";

        BroadcastAudioUri short_address = named("Wide");
        // The message quotes the address as it was given, colons included.
        short_address.address = "aa:bb:cc:dd:ee:f";
        QTest::newRow("address of 11 digits") << short_address << "an address is six octets: 'aa:bb:cc:dd:ee:f'";
        BroadcastAudioUri bad_digit = named("Wide");
        bad_digit.address = "aabbccddeefg";
        QTest::newRow("address with G") << bad_digit << "an address is six octets: 'aabbccddeefg'";

        // Several fields are bad at once, so the message shows which check comes first. Reordering
        // the checks in the writer breaks this row or the next.
        BroadcastAudioUri first_wins = named("abc");
        first_wins.broadcast_id = -1;
        first_wins.code = QString();
        first_wins.address = "x";
        QTest::newRow("the name is checked first") << first_wins
                                                   << "Broadcast_Name must be 4 to 32 characters, not 3";
        BroadcastAudioUri code_before_address = named("Wide");
        code_before_address.code = QString();
        code_before_address.address = "x";
        QTest::newRow("the code before the address") << code_before_address << "Broadcast_Code is 1 to 16 octets";
    }
    void refused()
    {
        QFETCH(BroadcastAudioUri, uri);
        QFETCH(QString, message);
        try {
            // QFAIL leaves the slot when a text is made. Only std::invalid_argument counts as a
            // refusal; an exception of another type escapes and fails the test.
            const QString text = uri.text();
            QFAIL(qPrintable("made a text: " + text));
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void language_entry_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("base64");
        // The first octet counts what follows it, type included: three letters and the type give
        // 04. With no letters it is 01.
        QTest::newRow("eng") << "eng" << QByteArray::fromHex("0404656e67") << "BARlbmc=";
        QTest::newRow("empty") << "" << QByteArray::fromHex("0104") << "AQQ=";
        // 254 letters and the type make 255, the most one length octet can hold. In base64 the
        // first group takes ff, 04 and one letter, 84 groups take 252 letters, and the last letter
        // stands alone with padding.
        QTest::newRow("254 letters") << repeated("a", 254)
                                     << QByteArray::fromHex("ff04") + QByteArray(254, 'a')
                                     << "/wRh" + repeated("YWFh", 84) + "YQ==";
    }
    void language_entry()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, entry);
        QFETCH(QString, base64);
        QCOMPARE(ostravel::bau::language_ltv(language), entry);
        QCOMPARE(ostravel::bau::_b64(entry), base64);
    }

    void language_entry_refused_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("non-ASCII") << QString::fromUtf8("\xC3\xA9ng");
        // One letter more would need a length of 256, which does not fit in an octet.
        QTest::newRow("255 letters") << repeated("a", 255);
    }
    void language_entry_refused()
    {
        QFETCH(QString, language);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ostravel::bau::language_ltv(language));
    }

    void empty_bytes_give_empty_text() { QCOMPARE(ostravel::bau::_b64(QByteArray()), QString()); }

    void records_equal_by_every_member()
    {
        BroadcastAudioUri a = named("Wide");
        a.subgroups = {Subgroup{1, 2, QByteArray("x")}};
        BroadcastAudioUri b = a;
        QCOMPARE(a, b);
        // Metadata that is set but empty must differ from metadata that is not set.
        b.announcement_metadata = QByteArray();
        QVERIFY(a != b);
        // Undoes the last change, so that the subgroup alone makes the next difference.
        b = a;
        b.subgroups[0].metadata = QByteArray("y");
        QVERIFY(a != b);
        // The inner parentheses keep the commas from splitting the macro's argument.
        QVERIFY(Subgroup{} != (Subgroup{{}, {}, QByteArray()}));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include has to follow
// the class, as the class is declared in a source file.
QTEST_GUILESS_MAIN(TestBau)
#include "tst_bau.moc"
