// The Stream Explorer window's controls: what its buttons raise, what Copy copies, that Return
// presses nothing and closing only hides, how the tree is sized, and how it looks.
#include "explorer_bench.h"
#include "ostravel/gui/explorer/explored_rows.h"
#include "ostravel/gui/theme/theme.h"
#include "support/squeezed.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest>

using namespace ostravel;
using ostravel::explorer::DetailsDialog;
using ostravel::test::answer_for;
using ostravel::test::ExplorerBench;
using ostravel::test::heard;

namespace {

// The tree's content size for its expanded answer: column hints and frame wide, header, rows
// and frame tall.
QSize content_size(const QTreeWidget* tree, int rows)
{
    // QTreeView makes sizeHintForColumn protected, while QAbstractItemView has it public, so the
    // call goes through the base class.
    const QAbstractItemView* view = tree;
    const int frame = 2 * tree->frameWidth();
    // Every row is taken to be as tall as the first. With 9 rows of 20 pixels, a header of 24 and
    // a frame of 2 in all, the height is 24 + 180 + 2 = 206.
    return {view->sizeHintForColumn(0) + view->sizeHintForColumn(1) + frame,
            tree->header()->sizeHint().height() + rows * view->sizeHintForRow(0) + frame};
}

int scroll_bar(const QWidget* widget)
{
    // The widget is passed along so that a style sheet set on it can change the answer.
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// Whether any pixel of the row's rectangle in the list has exactly `colour`.
bool row_has_colour(QListWidget* list, int row, const QColor& colour)
{
    // The grab is of the viewport, not the list, because visualItemRect answers in viewport
    // coordinates.
    const QImage shot = list->viewport()->grab().toImage();
    // Clipping to the picture keeps pixelColor within its bounds. A row scrolled out of view
    // leaves an empty rectangle, and the answer is then false.
    const QRect rect = list->visualItemRect(list->item(row)) & shot.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // The match is exact, so the blended edges of anti-aliased text do not count; a pixel
            // painted in the full colour does.
            if (shot.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

}  // namespace

// Each test builds its own bench and dialog, feeds scans and answers to the bench, and calls
// refresh to carry them into the window. Nothing reaches the dialog before that call, so a missing
// refresh makes a test look at the state before. The sizing tests share the caps of 640 by 360
// pixels.
class TestDetailsDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test and each data row. The theme outlives a dialog, so without
    // the reset a themed test would change the sizes and colours the next one sees.
    void cleanup() { theme::apply("native"); }

    void before_the_first_refresh()
    {
        DetailsDialog dialog("SER1");
        QCOMPARE(dialog.windowTitle(), QString("Stream Explorer"));
        QVERIFY(!dialog.isModal());
        QVERIFY(dialog.scan_button()->isEnabled() && dialog.scan_button()->toolTip().isEmpty());
        // Before a refresh there is no board state to judge by, so both buttons are enabled and
        // give no reason.
        QVERIFY(dialog.explore_button()->isEnabled() && dialog.explore_button()->toolTip().isEmpty());
        // The dialog is not shown here, so isVisible would be false for everything; isHidden tells
        // whether the widget itself was hidden.
        QVERIFY(!dialog.explored_tree()->isHidden() && !dialog.copy_button()->isHidden());
        QCOMPARE(dialog.explored_tree()->headerItem()->text(0), QString("Item"));
        QCOMPARE(dialog.explored_tree()->headerItem()->text(1), QString("Value"));
        QCOMPARE(dialog.copy_button()->toolTip(), QString("Copy the whole answer as text"));
        QCOMPARE(dialog.found_list()->toolTip(),
                 QString("Every broadcast this window's scans have heard. One the last scan missed is marked, not "
                         "removed."));
    }

    void buttons_raise_requests_with_the_board_key()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        QStringList raised;
        // Both handlers write into one list, which checks the order of the requests as well as
        // their contents.
        connect(&dialog, &DetailsDialog::scan_requested, [&](const QString& key) { raised << "scan " + key; });
        connect(&dialog, &DetailsDialog::explore_requested, [&](const QString& key, const Broadcast& broadcast) {
            raised << "explore " + key + " " + broadcast.source_id;
        });
        const Broadcast lobby = heard("Lobby", "BBBBBB");
        bench.scan({heard("Hall", "AAAAAA"), lobby});
        bench.refresh(dialog);

        dialog.scan_button()->click();
        dialog.explore_button()->click();  // nothing selected: nothing raised
        QCOMPARE(dialog.selected_found(), std::nullopt);
        // Row 1 is Lobby, so a dialog that sent the first row instead of the selected one would
        // fail below.
        dialog.select_found(1);
        QCOMPARE(dialog.selected_found(), std::optional<Broadcast>(lobby));
        bench.refresh(dialog);  // Explore follows the selection at the next redraw
        dialog.explore_button()->click();
        // Two entries for three clicks: the Explore click without a selection left no trace.
        QCOMPARE(raised, (QStringList{"scan SER1", "explore SER1 BBBBBB"}));
    }

    void return_presses_nothing_and_closing_only_hides()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        QSignalSpy scans(&dialog, &DetailsDialog::scan_requested);
        const Broadcast hall = heard("Hall", "AAAAAA");
        bench.scan({hall, heard("Lobby", "BBBBBB")});
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A known text on the clipboard shows whether a key press set off Copy.
        QGuiApplication::clipboard()->setText("before");
        int explores = 0;
        connect(&dialog, &DetailsDialog::explore_requested, [&] { ++explores; });
        for (QPushButton* button : {dialog.scan_button(), dialog.explore_button(), dialog.copy_button()}) {
            // A QPushButton inside a QDialog is autoDefault unless told otherwise, and Return
            // would then press it. Each button has to switch this off.
            QVERIFY(!button->autoDefault() && !button->isDefault());
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            QTest::keyClick(button, Qt::Key_Enter);
        }
        // Return in the list would reach a dialog's default button, so it is tried from there as
        // well.
        QTest::keyClick(dialog.found_list(), Qt::Key_Return);
        QCOMPARE(scans.count(), 0);
        QCOMPARE(explores, 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));

        dialog.close();
        QVERIFY(dialog.isHidden());
        // Hall is missing from this scan, so the hidden window has to do real work: keep the row,
        // mark it and hold on to its answer.
        bench.scan({heard("Lobby", "BBBBBB")});
        bench.refresh(dialog);  // fed while hidden
        dialog.show();
        QCOMPARE(dialog.found_options(), (QStringList{QString::fromUtf8("Hall — not in the last scan"), "Lobby"}));
        // Row 0 is Hall, selected when its answer came in; neither closing nor the scan without it
        // moves the selection.
        QCOMPARE(dialog.found_list()->currentRow(), 0);
        QVERIFY(!dialog.explored_text().isEmpty());
    }

    void copy_puts_the_shown_answer_on_the_clipboard()
    {
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        // The third argument makes the broadcast encrypted, which adds the Encrypted line to the
        // text below.
        const Broadcast hall = heard("Hall", "AAAAAA", true);
        bench.scan({hall});
        // A single stream also checks the singular in "1 stream".
        bench.explore(answer_for(hall, 1));
        bench.refresh(dialog);
        dialog.copy_button()->click();
        // Each level of the tree is indented by four more spaces, and the last line has no line
        // feed.
        const QString expected = "Broadcast: \"Hall\"\n"
                                 "    Source ID: AAAAAA\n"
                                 "    Encrypted: yes\n"
                                 "    Address: C0:11:22:33:44:55 (type 1, advertising set 0)\n"
                                 "    Presentation delay: 40 ms (40000)\n"
                                 "    Subgroup 0: 1 stream\n"
                                 "        Codec: LC3 (06,0000,0000)\n"
                                 "        Language: English (eng)\n"
                                 "        Stream 0: Front Left (location 1)";
        QCOMPARE(dialog.explored_text(), expected);
        // The clipboard is compared with the literal rather than with explored_text, so Copy is
        // checked on its own.
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void the_tree_is_fitted_to_its_answer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("streams");
        QTest::addColumn<QString>("fit");
        QTest::newRow("fits") << "Hall" << 2 << "content";
        // An answer has seven rows besides its streams: broadcast, source, address, delay,
        // subgroup, codec and language. 33 + 7 gives the 40.
        QTest::newRow("40 rows: taller than the cap") << "Hall" << 33 << "tall";
        QTest::newRow("wider than the cap") << QString(120, 'W') << 2 << "wide";
    }
    void the_tree_is_fitted_to_its_answer()
    {
        QFETCH(QString, name);
        QFETCH(int, streams);
        QFETCH(QString, fit);
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        const Broadcast subject = heard(name, "AAAAAA");
        // No scan is needed: an answer for a broadcast not in the list is listed, selected and
        // shown.
        bench.explore(answer_for(subject, streams));
        bench.refresh(dialog);
        // The row count comes from the functions that build the rows, so a new kind of row changes
        // the expected height with it.
        const int rows = int(explorer::rows_text(explorer::explored_rows(*answer_for(subject, streams))).size());
        const QTreeWidget* tree = dialog.explored_tree();
        const QSize content = content_size(tree, rows);
        const QSize minimum = tree->minimumSize();
        if (fit == "content") {
            // This checks the row's own premise. If fonts or style made the content larger than
            // the caps, the comparison below would test another case.
            QVERIFY(content.width() <= 640 && content.height() <= 360);
            QCOMPARE(minimum, content);
        } else if (fit == "tall") {
            QCOMPARE(rows, 40);
            QVERIFY(content.width() <= 640);
            // A capped height brings a vertical bar, which takes its room from the width, so the
            // bar is added there. With a bar of 14, content 300 wide asks for 314, and content 635
            // wide stops at 640.
            QCOMPARE(minimum, QSize(std::min(content.width() + scroll_bar(tree), 640), 360));
        } else {
            QVERIFY(content.width() > 640 && content.height() <= 360);
            // The same the other way round: the horizontal bar takes height, so the height grows
            // by the bar, up to 360.
            QCOMPARE(minimum, QSize(640, std::min(content.height() + scroll_bar(tree), 360)));
        }
    }

    // The window is on screen before its first answer comes: the tree that appears then shows a
    // fitting answer whole, as it would in a window opened with it.
    void the_first_answer_shows_whole_in_an_open_window_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("streams");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("firmware_later");  // a long firmware answer comes after the answer
        for (const QString theme : {"mqt", "mqt-light"}) {
            // newRow takes a plain character string, hence the bytes. The theme is part of the
            // tag, which keeps the eight rows apart.
            const QByteArray t = theme.toUtf8();
            QTest::newRow(t + ": fits") << theme << "Hall" << 2 << "content" << false;
            QTest::newRow(t + ": fits, then a long firmware answer") << theme << "Hall" << 2 << "content" << true;
            QTest::newRow(t + ": taller than the cap") << theme << "Hall" << 33 << "tall" << false;
            QTest::newRow(t + ": wider than the cap") << theme << QString(120, 'W') << 2 << "wide" << false;
        }
    }
    void the_first_answer_shows_whole_in_an_open_window()
    {
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(int, streams);
        QFETCH(QString, fit);
        QFETCH(bool, firmware_later);
        // The theme goes on before the dialog is built, so the first layout already uses its fonts
        // and margins.
        theme::apply(theme);
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        bench.refresh(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Broadcast subject = heard(name, "AAAAAA");
        bench.scan({subject, heard("Lobby", "BBBBBB")});
        bench.refresh(dialog);
        dialog.select_found(0);
        bench.refresh(dialog);
        // Pending layout work is finished here, so the answer meets a window already settled
        // without it. Otherwise both changes could fall into one layout pass, and the case under
        // test would not arise.
        QCoreApplication::processEvents();
        bench.explore(answer_for(subject, streams));
        bench.refresh(dialog);
        if (firmware_later) {
            // A firmware answer that wraps, as a board identified after the window opened gives.
            QCoreApplication::processEvents();
            // Three repeats make the line long enough to wrap, so the firmware text grows taller
            // and competes with the tree for height.
            const QString long_line = QString("build 42 for the nRF5340 audio board with every option ").repeated(3);
            bench.board.firmware_detail = {"1.3.0", long_line, long_line};
            bench.refresh(dialog);
            // The later checks would pass for nothing if the long text had not reached the window.
            // It is trimmed because the repeats leave a blank at the end.
            QVERIFY(dialog.firmware_text().contains(long_line.trimmed()));
        }

        // A bar only along a side the answer does not fit within its caps, and the rest whole.
        QTreeWidget* tree = dialog.explored_tree();
        // The layout settles through posted events, so the check is repeated until it holds or
        // times out.
        QTRY_COMPARE(ostravel::test::squeezed_child(&dialog), QString());
        QVERIFY(tree->isVisible());
        QTreeWidgetItemIterator last(tree);
        const QTreeWidgetItem* bottom = nullptr;
        // The iterator walks the tree depth first, so in an expanded tree the last item is the
        // bottom row.
        for (; *last; ++last)
            bottom = *last;
        // The expected side is the table's word: "tall" calls for a vertical bar, the other two
        // for none.
        QTRY_COMPARE(tree->verticalScrollBar()->isVisible(), fit == "tall");
        QCOMPARE(tree->horizontalScrollBar()->isVisible(), fit == "wide");
        // A tall answer is left out because its last row can be reached by scrolling alone.
        if (fit != "tall")
            QVERIFY(tree->visualItemRect(bottom).bottom() <= tree->viewport()->rect().bottom());
        // The header's length is the sum of its column widths, so this says that both columns fit.
        if (fit != "wide")
            QVERIFY(tree->header()->length() <= tree->viewport()->width());
        // Pictures are written when the variable names a folder. The data tag in the file name
        // keeps one row from overwriting another.
        if (const QByteArray folder = qgetenv("OSTRAVEL_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(folder) + "/stream_explorer-first-" +
                                       QTest::currentDataTag() + ".png"));
    }

    void looks_right_with_an_explored_answer()
    {
        theme::apply("mqt");
        ExplorerBench bench;
        // The name carries markup, which has to show as typed and not as bold text.
        bench.status.device_name = test::value("Stage <b>left</b>");
        DetailsDialog dialog(bench.board.key);
        const Broadcast hall = heard("Hall", "AAAAAA", true);
        bench.scan({hall, heard("Lobby", "BBBBBB"), heard("Foyer", "CCCCCC"), heard("Annex", "DDDDDD")});
        // This refresh lets the window learn all four broadcasts; the scan below can then leave
        // Hall and Annex as marked rows.
        bench.refresh(dialog);
        bench.explore(answer_for(hall));
        bench.scan({heard("Lobby", "BBBBBB"), heard("Foyer", "CCCCCC")});
        // The scan in between made the runner drop its answer, so the answer is given again before
        // the refresh.
        bench.explore(answer_for(hall));
        bench.refresh(dialog);
        // The checks below are about the size the dialog asks for itself, so it is set before the
        // window is shown.
        dialog.resize(dialog.sizeHint());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QImage shot = dialog.grab().toImage();
        if (const QByteArray folder = qgetenv("OSTRAVEL_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(folder) + "/stream_explorer.png"));
        QVERIFY(shot.width() >= dialog.explored_tree()->minimumWidth());
        QVERIFY(dialog.explored_tree()->height() >= dialog.explored_tree()->minimumHeight());
        QCOMPARE(dialog.board_name_text(), QString("Stage <b>left</b>"));
        // Hall is marked too, but it is the selected row and takes the selection's colours. That
        // is why the muted colour is looked for in row 3.
        QCOMPARE(dialog.found_list()->currentRow(), 0);
        // A marked row is painted muted (the selected one in the selection's colours), heard ones are not.
        const QColor muted(theme::colour("muted"));
        QCOMPARE(dialog.found_options().at(3), QString::fromUtf8("Annex — not in the last scan"));
        QVERIFY(row_has_colour(dialog.found_list(), 3, muted));
        QVERIFY(!row_has_colour(dialog.found_list(), 1, muted));
        // Every row of the expanded answer is on screen without scrolling.
        const QTreeWidget* tree = dialog.explored_tree();
        // The iterator accepts a non-const tree only; nothing is changed through it.
        QTreeWidgetItemIterator last(const_cast<QTreeWidget*>(tree));
        const QTreeWidgetItem* bottom = nullptr;
        for (; *last; ++last)
            bottom = *last;
        // The whole rectangle of the last row must lie inside the viewport, so a row cut off at
        // the edge fails.
        QVERIFY(tree->viewport()->rect().contains(tree->visualItemRect(bottom)));
    }
};

QTEST_MAIN(TestDetailsDialog)
#include "tst_details_dialog.moc"
