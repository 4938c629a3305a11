// The Stream Explorer's found list across scans and explores: what stays listed, what is
// marked, where the selection goes, and that a refresh with nothing new changes nothing.
#include "explorer_bench.h"
#include "ostravel/gui/theme/theme.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace ostravel;
using ostravel::explorer::DetailsDialog;
using ostravel::test::answer_for;
using ostravel::test::ExplorerBench;
using ostravel::test::heard;

namespace {

// These tests follow one dialog through a series of scans and answers and check its found list
// after each refresh. A broadcast once listed keeps its row: a scan that misses it adds this
// suffix and a muted colour, and hearing it again takes both away. The window remembers only what
// a refresh has shown it, so scans made between two refreshes leave just the last one behind. An
// answer selects its broadcast when it is new, and a refresh that brings nothing new must leave
// rows, selection and styles untouched.
const QString NOT_HEARD = QString::fromUtf8(" — not in the last scan");
// The reason Explore gives while the selected row is a marked one.
const QString STALE = QString::fromUtf8(
    "Unavailable: this broadcast is not among the last scan's results — scan again to explore it");

QColor row_colour(const DetailsDialog& dialog, int row)
{
    // This reads the colour set on the item, not the painted one, so the selected row can be
    // checked as well.
    return dialog.found_list()->item(row)->foreground().color();
}

int top_level_rows(const QTreeWidget* tree)
{
    // The iterator goes through every level, so nested rows are counted too.
    int rows = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        ++rows;
    return rows;
}

// Counts the style changes a widget goes through.
class StyleChanges : public QObject
{
public:
    // The filter sees the widget's events before the widget does, for as long as this object
    // lives.
    explicit StyleChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Setting a style sheet sends this event even when the text is the same as before, which a
        // comparison of the text would not show.
        count += event->type() == QEvent::StyleChange ? 1 : 0;
        // False passes the event on, so watching does not alter the widget.
        return false;
    }
};

}  // namespace

class TestDetailsFound : public QObject
{
    Q_OBJECT
private slots:
    void a_rescan_that_misses_a_broadcast_keeps_it_marked()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        const Broadcast hall = heard("Hall", "AAAAAA"), lobby = heard("Lobby", "BBBBBB");
        bench.scan({hall, lobby});
        bench.refresh(dialog);
        QCOMPARE(dialog.found_options(), (QStringList{"Hall", "Lobby"}));
        // A scan alone selects nothing; -1 is Qt's value for no current row.
        QCOMPARE(dialog.found_list()->currentRow(), -1);
        QCOMPARE(dialog.explore_button()->toolTip(), QString("Select a broadcast in the list first"));

        dialog.select_found(0);
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        QVERIFY(!dialog.explored_tree()->isHidden());
        QVERIFY(dialog.explore_button()->isEnabled());
        // Kept for comparison: the answer's text must be the same after the scan that misses Hall
        // and after the one that hears it again.
        const QString tree_text = dialog.explored_text();

        bench.scan({lobby});
        bench.refresh(dialog);
        QCOMPARE(dialog.found_options(), (QStringList{"Hall" + NOT_HEARD, "Lobby"}));
        QCOMPARE(row_colour(dialog, 0), QColor(theme::colour("muted")));
        QVERIFY(row_colour(dialog, 1) != QColor(theme::colour("muted")));
        QCOMPARE(dialog.selected_found()->source_id, QString("AAAAAA"));
        QCOMPARE(dialog.explored_text(), tree_text);  // the scan dropped the runner's answer, not ours
        // The answer stays readable, but exploring again needs a broadcast from the last scan.
        QVERIFY(!dialog.explore_button()->isEnabled());
        QCOMPARE(dialog.explore_button()->toolTip(), STALE);

        // Heard again: the mark and the muting go, the answer stays.
        bench.scan({lobby, heard("Hall", "AAAAAA")});
        // This scan gave Lobby first, yet Hall stays in row 0: known rows keep their places
        // whatever the order of the scan.
        bench.refresh(dialog);
        QCOMPARE(dialog.found_options(), (QStringList{"Hall", "Lobby"}));
        QVERIFY(row_colour(dialog, 0) != QColor(theme::colour("muted")));
        QCOMPARE(dialog.found_list()->currentRow(), 0);
        QCOMPARE(dialog.explored_text(), tree_text);
        QVERIFY(dialog.explore_button()->isEnabled());
    }

    void a_second_identical_refresh_changes_nothing()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        const Broadcast hall = heard("Hall", "AAAAAA");
        bench.scan({hall, heard("Lobby", "BBBBBB")});
        bench.explore(answer_for(hall));
        bench.scan({heard("Lobby", "BBBBBB")});  // Hall is now marked; the runner forgot its answer
        // The answer is given a second time because the scan above cleared it from the runner.
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        // This was the window's first refresh, so it knows nothing of the first scan. Lobby comes
        // from the last scan, and Hall is added after it because of its answer.
        QCOMPARE(dialog.found_options(), (QStringList{"Lobby", "Hall" + NOT_HEARD}));
        QCOMPARE(dialog.found_list()->currentRow(), 1);
        // An empty text here would match any empty label in the search below.
        QVERIFY(!dialog.operation_text().isEmpty());

        // The items' addresses are kept as marks: a list or tree filled anew would hold other
        // items, even with the same texts.
        const QListWidgetItem* first_row = dialog.found_list()->item(0);
        const QTreeWidgetItem* top = dialog.explored_tree()->topLevelItem(0);
        const QString tips = dialog.scan_button()->toolTip() + dialog.explore_button()->toolTip();
        QLabel* operation_line = nullptr;
        // The dialog gives out the line's text but not its label, so the label is found by that
        // text.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            operation_line = label->text() == dialog.operation_text() ? label : operation_line;
        QVERIFY(operation_line);
        // The spies and the counter start after the first refresh, so they see the second one
        // alone.
        StyleChanges operation_styles(operation_line);
        QSignalSpy list_rows(dialog.found_list()->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy list_current(dialog.found_list(), &QListWidget::currentRowChanged);
        QSignalSpy tree_rows(dialog.explored_tree()->model(), &QAbstractItemModel::rowsRemoved);
        const QString style = dialog.operation_style();
        const QString title = dialog.windowTitle();

        bench.refresh(dialog);
        QCOMPARE(list_rows.count(), 0);
        QCOMPARE(list_current.count(), 0);
        QCOMPARE(tree_rows.count(), 0);
        QCOMPARE(dialog.found_list()->item(0), first_row);
        QCOMPARE(dialog.explored_tree()->topLevelItem(0), top);
        QCOMPARE(dialog.found_list()->currentRow(), 1);
        QCOMPARE(dialog.operation_style(), style);
        QCOMPARE(operation_styles.count, 0);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.scan_button()->toolTip() + dialog.explore_button()->toolTip(), tips);
    }

    void a_new_answer_is_taken_by_identity_and_moves_the_selection()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        const Broadcast hall = heard("Hall", "AAAAAA"), lobby = heard("Lobby", "BBBBBB");
        bench.scan({hall, lobby});
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        // No row was selected by hand; the new answer moved the selection from none to Hall.
        QCOMPARE(dialog.found_list()->currentRow(), 0);

        // The user looks at Lobby; the same result for Hall arrives again as a new answer.
        dialog.select_found(1);
        bench.refresh(dialog);
        // The runner still holds Hall's answer, but it has been taken already and must not pull
        // the selection back.
        QCOMPARE(dialog.found_list()->currentRow(), 1);
        // The answer belongs to Hall, so nothing of it shows while Lobby is selected.
        QVERIFY(dialog.explored_tree()->isHidden());
        // The contents equal those of the first answer. Comparing contents would miss it, and the
        // selection would stay on Lobby.
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        QCOMPARE(dialog.found_list()->currentRow(), 0);
        QVERIFY(!dialog.explored_tree()->isHidden());
        QVERIFY(!dialog.copy_button()->isHidden());
    }

    void an_answer_for_an_unlisted_broadcast_is_listed_selected_and_expanded()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        bench.scan({heard("Lobby", "BBBBBB")});
        bench.refresh(dialog);
        const Broadcast stage = heard("Stage", "CCCCCC");
        bench.explore(answer_for(stage, 3));
        bench.refresh(dialog);
        // Stage was in no scan, so it is added at the end and carries the mark from the start.
        QCOMPARE(dialog.found_options(), (QStringList{"Lobby", "Stage" + NOT_HEARD}));
        QCOMPARE(dialog.found_list()->currentRow(), 1);
        const QTreeWidget* tree = dialog.explored_tree();
        QCOMPARE(top_level_rows(tree), 10);  // broadcast, id, address, delay, subgroup, codec, language, 3 streams
        // A row with children must be open; one without has nothing to open.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
        QCOMPARE(dialog.explore_button()->toolTip(), STALE);
    }

    void a_window_opened_late_takes_the_last_scan_and_answer()
    {
        ExplorerBench bench;
        const Broadcast hall = heard("Hall", "AAAAAA");
        bench.scan({heard("Lobby", "BBBBBB"), hall});
        bench.explore(answer_for(hall));
        // The dialog is built after the scan and the answer, so it has to take both from the state
        // it is given, without having seen them arrive.
        DetailsDialog dialog(bench.board.key);
        bench.refresh(dialog);
        QCOMPARE(dialog.found_options(), (QStringList{"Lobby", "Hall"}));
        QCOMPARE(dialog.found_list()->currentRow(), 1);
        QVERIFY(dialog.explored_text().startsWith("Broadcast: \"Hall\"\n    Source ID: AAAAAA\n"));
    }

    void the_selection_across_a_refill_data()
    {
        // A scan is written as name:identifier pairs with semicolons between them.
        QTest::addColumn<QString>("next_scan");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        // The identifier decides which row is which, so the row is kept and takes the new name.
        QTest::newRow("same identifier, renamed") << "Hall B:AAAAAA" << QStringList{"Hall B"} << 0;
        // The window still lists the old identifier, so the selection stays on it.
        QTest::newRow("new identifier, same name") << "Hall:FFFFFF"
                                                    << QStringList{"Hall \u00b7 AAAAAA" + NOT_HEARD, "Hall \u00b7 FFFFFF"}
                                                    << 0;
        // The scan hears BBBBBB first, but AAAAAA was listed before and keeps row 0 and the
        // selection. As the names are equal, both labels gain their identifiers.
        QTest::newRow("a second broadcast of that name")
            << "Hall:BBBBBB;Hall:AAAAAA" << QStringList{"Hall \u00b7 AAAAAA", "Hall \u00b7 BBBBBB"} << 0;
        QTest::newRow("own encrypted broadcast is marked") << "Hall:AAAAAA" << QStringList{"Hall (encrypted)"} << 0;
    }
    void the_selection_across_a_refill()
    {
        QFETCH(QString, next_scan);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        bench.scan({heard("Hall", "AAAAAA")});
        bench.refresh(dialog);
        dialog.select_found(0);
        std::vector<Broadcast> found;
        // The name is the part before the first colon, the identifier all that follows it.
        for (const QString& each : next_scan.split(';'))
            found.push_back(heard(each.section(':', 0, 0), each.section(':', 1)));
        bench.scan(found);
        // This compares with the row's tag, so renaming the row means changing this line too. The
        // lower case identifier must match the upper case AAAAAA of the scan.
        if (QTest::currentDataTag() == QByteArray("own encrypted broadcast is marked"))
            bench.own_encrypted = QStringList{"aaaaaa"};
        bench.refresh(dialog);
        QCOMPARE(dialog.found_options(), labels);
        QCOMPARE(dialog.found_list()->currentRow(), current);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestDetailsFound)
#include "tst_details_found.moc"
