// An explored broadcast as rows: the tree the window shows and the text Copy puts on the
// clipboard come from one row tree.
#include "ostravel/gui/explorer/explored_rows.h"

#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

using namespace ostravel;
using namespace ostravel::explorer;

// Turns explored answers into one row tree and checks both outputs made from it. The cases in
// text_data build answers, explored_rows makes the rows, and rows_text flattens them into lines
// indented four spaces per level. The tree item test sends the same kind of rows through
// _tree_item instead and compares labels and values column by column. The metatype declaration
// lets the shared answer travel through a QTest data column and come back through QFETCH.
Q_DECLARE_METATYPE(std::shared_ptr<const ExploreAnswer>)

namespace {

// Has the encryption flag and an address set, so its rows include the Encrypted and Address lines.
// The plain broadcasts in the other cases have neither, and both lines are then left out instead
// of shown empty.
const Broadcast HALL("Hall A", "1A2B3C", true, QStringLiteral("C0:11:22:33:44:55"), QStringLiteral("1"),
                     QStringLiteral("0"));

// Without a structure the answer counts as not recognised, and the raw lines are what the rows
// show. Cases that pass a structure leave raw empty.
std::shared_ptr<const ExploreAnswer> answer(Broadcast subject, std::optional<ExploredStructure> structure,
                                            std::vector<QString> raw = {})
{
    return std::make_shared<const ExploreAnswer>(std::move(subject), std::move(structure), std::move(raw));
}

}  // namespace

class TestExploredRows : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<std::shared_ptr<const ExploreAnswer>>("explored");
        QTest::addColumn<QStringList>("lines");

        // The list holds one location per stream, and the stream number is the position in the
        // list: location 1 gives Stream 0 as Front Left, location 2 gives Stream 1 as Front Right.
        const ExploredSubgroup stereo("06,0000,0000", "eng", {1, 2}, "Main");
        QTest::newRow("encrypted, one subgroup of two located streams")
            << answer(HALL, ExploredStructure(40000, {stereo}))
            << QStringList{"Broadcast: \"Hall A\"",
                           "    Source ID: 1A2B3C",
                           "    Encrypted: yes",
                           "    Address: C0:11:22:33:44:55 (type 1, advertising set 0)",
                           "    Presentation delay: 40 ms (40000)",
                           "    Subgroup 0: 2 streams",
                           "        Codec: LC3 (06,0000,0000)",
                           "        Language: English (eng)",
                           "        Name: \"Main\"",
                           "        Stream 0: Front Left (location 1)",
                           "        Stream 1: Front Right (location 2)"};

        // A missing language or name yields no row, while a stream without a location still gets
        // one.
        const ExploredSubgroup mono("ff,0001,0A0B", std::nullopt, {std::nullopt});
        // An empty string differs from a missing value: it is shown as a pair of quotes.
        const ExploredSubgroup silent("06,0000,0000", QString(), {}, QString());
        // Location 3 is 1 + 2, so both sides are named, and equal locations stay separate streams.
        // The code qqq gets no language name and stands alone without brackets.
        const ExploredSubgroup located("06,0000,0000", "qqq", {3, 3});
        // The delay is divided by 1000 and keeps its fraction: 999 becomes 0.999 ms, where 40000
        // above becomes a plain 40 ms.
        QTest::newRow("three subgroups numbered from 0, plain broadcast without address")
            << answer(Broadcast("", "00ABCD"), ExploredStructure(999, {mono, silent, located}))
            << QStringList{"Broadcast: \"\"",
                           "    Source ID: 00ABCD",
                           "    Presentation delay: 0.999 ms (999)",
                           "    Subgroup 0: 1 stream",
                           "        Codec: vendor-specific (ff,0001,0A0B)",
                           "        Stream 0: no location advertised (mono)",
                           "    Subgroup 1: 0 streams",
                           "        Codec: LC3 (06,0000,0000)",
                           "        Language: \"\"",
                           "        Name: \"\"",
                           "    Subgroup 2: 2 streams",
                           "        Codec: LC3 (06,0000,0000)",
                           "        Language: qqq",
                           "        Stream 0: Front Left + Front Right (location 3)",
                           "        Stream 1: Front Left + Front Right (location 3)"};

        // An empty subgroup list is still a recognised structure, so the delay is shown and no
        // message about the answer appears.
        QTest::newRow("no subgroups: the delay alone")
            << answer(Broadcast("Hall", "1"), ExploredStructure(2000, {}))
            << QStringList{"Broadcast: \"Hall\"", "    Source ID: 1", "    Presentation delay: 2 ms (2000)"};

        // The tab becomes \x09 in the name and in the raw line alike, markup characters stay as
        // they are, and the two trailing spaces survive.
        QTest::newRow("not recognised: raw lines escaped")
            << answer(Broadcast("Hall\t<b>", "1"), std::nullopt, {"+PBSNKEXPLORE: PD\t1", "+PBSNKEXPLORE: ?  "})
            << QStringList{"Broadcast: \"Hall\\x09<b>\"", "    Source ID: 1",
                           "    The answer was not recognised; shown as received",
                           "        +PBSNKEXPLORE: PD\\x091", "        +PBSNKEXPLORE: ?  "};

        QTest::newRow("no structure lines at all")
            << answer(Broadcast("Hall", "1"), std::nullopt)
            << QStringList{"Broadcast: \"Hall\"", "    Source ID: 1",
                           "    The board answered without any structure lines"};

        const ExploredSubgroup escaped("06,0000,0000", "e\ng", {}, "{text} \u202e");
        QTest::newRow("board text in a subgroup is escaped, never filled again")
            << answer(Broadcast("{text}", "1"), ExploredStructure(0, {escaped}))
            << QStringList{"Broadcast: \"{text}\"",    "    Source ID: 1",
                           "    Presentation delay: 0 ms (0)", "    Subgroup 0: 0 streams",
                           "        Codec: LC3 (06,0000,0000)", "        Language: e\\x0ag",
                           "        Name: \"{text} \\u202e\""};
    }
    void text()
    {
        QFETCH(std::shared_ptr<const ExploreAnswer>, explored);
        QFETCH(QStringList, lines);
        QCOMPARE(rows_text(explored_rows(*explored)), lines);
    }

    void text_depth()
    {
        // With no value the line is the label alone, without a colon. Depth 2 puts 2 x 4 = 8
        // spaces in front.
        const ExploreRow leaf{"Codec", {}, {}};
        QCOMPARE(rows_text(leaf, 2), QStringList{"        Codec"});
        const ExploreRow trailing{"Name", "\"x\"  ", {leaf}};
        QCOMPARE(rows_text(trailing), (QStringList{"Name: \"x\"  ", "    Codec"}));
    }

    void tree_item_mirrors_the_rows()
    {
        const ExploredSubgroup stereo("06,0000,0000", "eng", {1, 2}, "Main");
        const ExploreRow rows = explored_rows(*answer(HALL, ExploredStructure(40000, {stereo})));
        // The item belongs to no tree widget, so the test owns it; deleting it deletes its
        // children too.
        std::unique_ptr<QTreeWidgetItem> top(_tree_item(rows));
        QCOMPARE(top->columnCount(), 2);
        QCOMPARE(top->text(0), QString("Broadcast"));
        QCOMPARE(top->text(1), QString("\"Hall A\""));
        QCOMPARE(top->childCount(), 5);  // source id, encrypted, address, delay, subgroup
        // The subgroup is the fifth child, after four rows about the broadcast itself. An extra
        // row before it would shift this index.
        const QTreeWidgetItem* subgroup = top->child(4);
        QCOMPARE(subgroup->text(0), QString("Subgroup 0"));
        QStringList items;
        for (int i = 0; i < subgroup->childCount(); ++i)
            items << subgroup->child(i)->text(0) + "=" + subgroup->child(i)->text(1);
        QCOMPARE(items, (QStringList{"Codec=LC3 (06,0000,0000)", "Language=English (eng)", "Name=\"Main\"",
                                     "Stream 0=Front Left (location 1)", "Stream 1=Front Right (location 2)"}));
        QCOMPARE(subgroup->child(0)->childCount(), 0);
        // A fresh item supplies the expected flags, so the check follows Qt's defaults instead of
        // a fixed list.
        QCOMPARE(top->flags(), QTreeWidgetItem().flags());
    }
};

// Tree items without a view need no application object.
QTEST_APPLESS_MAIN(TestExploredRows)
#include "tst_explored_rows.moc"
