/*
 * Feeds lists of boards to a BoardsSidebar and checks what it then reports: the order of the
 * column, the heading, the marks, the texts, the signal sent on activation and the drawn colours.
 * A short text such as "A,B" becomes a list of entries through items(), so a test row can describe
 * a whole series of show_boards() calls. Each test builds its own sidebar; the one thing they
 * share is the theme, applied before the first of them. Tests that need laid-out widths, input or
 * pixels show the sidebar and wait until it is exposed.
 */
#include "ostravel/gui/window/boards_sidebar.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/theme/theme_tables.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using ostravel::window::BoardsSidebar;
using ostravel::window::SidebarItem;

namespace {

// "A,B" -> entries for boards A and B, each named after its key.
std::vector<SidebarItem> items(const QString& keys)
{
    std::vector<SidebarItem> out;
    // Skipping empty parts makes "" a list of no boards. Otherwise it would split into one empty
    // key, and the "empty" row would show a board.
    for (const QString& key : keys.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back({key, QStringLiteral("Board ") + key, QStringLiteral("Source · Connected"), "#2e9e4f"});
    return out;
}

// Writes to the directory named by OSTRAVEL_SCREENSHOT_DIR, or to the current one when that is not
// set. The file is for looking at; the colour checks read the image in memory.
void save_screenshot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath());
    image.save(QDir(dir).filePath(name));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestBoardsSidebar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ostravel::theme::apply(QStringLiteral("mqt")); }

    // Each list in turn, then the column from top to bottom and the heading.
    void column_follows_the_lists_data()
    {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("column");
        QTest::addColumn<QString>("heading");
        // A list with one empty text, not an empty list: show_boards() is still called once, with
        // no boards.
        QTest::newRow("empty") << QStringList{""} << QStringList{} << "BOARDS";
        QTest::newRow("one") << QStringList{"A"} << QStringList{"A"} << "BOARDS · 1";
        QTest::newRow("three") << QStringList{"A,B,C"} << QStringList{"A", "B", "C"} << "BOARDS · 3";
        QTest::newRow("reordered list keeps the column") << QStringList{"A,B", "B,A"} << QStringList{"A", "B"}
                                                         << "BOARDS · 2";
        // C is new in the second list and goes to the end, giving A, B, C; the third list lacks B,
        // which leaves A, C.
        QTest::newRow("new below, missing removed") << QStringList{"A,B", "A,B,C", "A,C"} << QStringList{"A", "C"}
                                                    << "BOARDS · 2";
        // The second list drops A, and its old place is not remembered: when A returns it goes
        // below B, although the list names A first.
        QTest::newRow("a board that comes back goes last")
            << QStringList{"A,B", "B", "A,B"} << QStringList{"B", "A"} << "BOARDS · 2";
        QTest::newRow("everything removed") << QStringList{"A,B", ""} << QStringList{} << "BOARDS";
    }
    void column_follows_the_lists()
    {
        QFETCH(QStringList, lists);
        QFETCH(QStringList, column);
        QFETCH(QString, heading);
        BoardsSidebar sidebar;
        // All the lists go to the same sidebar, because the order depends on what the column held
        // before each call.
        for (const QString& list : lists)
            sidebar.show_boards(items(list), std::nullopt);
        QCOMPARE(sidebar.column(), column);
        QCOMPARE(sidebar.heading(), heading);
        // The layout may hold entries and nothing else. An entry left behind after its board went,
        // or an added spacer, would make the two counts differ.
        QCOMPARE(sidebar.entry_layout()->count(), column.size());
    }

    // The same list again reuses every entry and touches neither tooltip, dot nor mark.
    void repeating_a_list_changes_nothing()
    {
        BoardsSidebar sidebar;
        sidebar.show_boards(items("A,B"), QStringLiteral("B"));
        SidebarEntry* a = sidebar.entry(QStringLiteral("A"));
        SidebarEntry* b = sidebar.entry(QStringLiteral("B"));
        const QString dot = a->dot_style();
        const QString tip = a->toolTip();
        sidebar.show_boards(items("A,B"), QStringLiteral("B"));
        // The same address means the entry was kept, not replaced by a new one with equal
        // contents.
        QCOMPARE(sidebar.entry(QStringLiteral("A")), a);
        QCOMPARE(sidebar.entry(QStringLiteral("B")), b);
        QCOMPARE(a->dot_style(), dot);
        QCOMPARE(a->toolTip(), tip);
        QVERIFY(b->marked());
        QVERIFY(!a->marked());
        // This is the colour items() gives to every board, wrapped as a style sheet.
        QCOMPARE(a->dot_style(), QStringLiteral("color: #2e9e4f;"));
    }

    // Since "" already means clearing the selection, a row that makes no second call needs a value
    // of its own, "-".
    void selection_marks_one_entry_data()
    {
        QTest::addColumn<QString>("shown");     // the selected key given to show_boards, "" for none
        QTest::addColumn<QString>("set");       // then set_selected, "-" to skip, "" for none
        QTest::addColumn<QString>("marked");    // the marked entries
        QTest::newRow("none") << "" << "-" << "";
        QTest::newRow("unknown key") << "Z" << "-" << "";
        QTest::newRow("shown") << "A" << "-" << "A";
        QTest::newRow("moved by set_selected") << "A" << "C" << "C";
        QTest::newRow("cleared by set_selected") << "B" << "" << "";
    }
    void selection_marks_one_entry()
    {
        QFETCH(QString, shown);
        QFETCH(QString, set);
        QFETCH(QString, marked);
        BoardsSidebar sidebar;
        sidebar.show_boards(items("A,B,C"), shown.isEmpty() ? std::nullopt : std::optional<QString>(shown));
        if (set != QLatin1String("-"))
            sidebar.set_selected(set.isEmpty() ? std::nullopt : std::optional<QString>(set));
        QStringList got;
        // Goes through the whole column, not just the expected entry, so a mark left behind is
        // seen: moving from A to C without clearing A would give "A,C".
        for (const QString& key : sidebar.column()) {
            if (sidebar.entry(key)->marked())
                got << key;
        }
        QCOMPARE(got.join(QLatin1Char(',')), marked);
    }

    // Board text shows as typed: the labels are plain text and the tooltip is escaped.
    void board_text_shows_as_typed()
    {
        BoardsSidebar sidebar;
        sidebar.resize(230, 200);
        // Read as rich text, this name would show a picture and a bold word in place of the
        // characters typed.
        const QString name = QStringLiteral("<img src=x> & <b>bold</b>");
        sidebar.show_boards({{QStringLiteral("A"), name, QStringLiteral("Sink · Not joined"), "#9a9a9a"}},
                            std::nullopt);
        SidebarEntry* entry = sidebar.entry(QStringLiteral("A"));
        // A QLabel left at its default format guesses from the text whether it is rich text, and
        // this name would be taken as such. The plain format therefore has to be set on every
        // label in the entry.
        for (QLabel* label : entry->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The accessible description carries the text unescaped, the name on its first line and
        // the summary on the second.
        QCOMPARE(entry->accessibleDescription(), name + QStringLiteral("\nSink · Not joined"));
        // A tooltip has no plain text setting, so the text itself must be escaped: "<img" has to
        // arrive as "&lt;img".
        QVERIFY(entry->toolTip().contains(name.toHtmlEscaped()));
        QVERIFY(!entry->toolTip().contains(QStringLiteral("<img")));
    }

    void long_names_are_cut_to_the_width()
    {
        BoardsSidebar sidebar;
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        const QString name = QStringLiteral("A board whose name is far too long for the column of the sidebar");
        sidebar.show_boards({{QStringLiteral("A"), name, QStringLiteral("Source"), "#2e9e4f"}}, std::nullopt);
        SidebarEntry* entry = sidebar.entry(QStringLiteral("A"));
        // The label gets its width from the layout, which may happen only when events are handled,
        // so the cut is polled for. U+2026 is the ellipsis character.
        QTRY_VERIFY(entry->name_shown().endsWith(QChar(0x2026)));
        QVERIFY(entry->name_shown().size() < name.size());
        QCOMPARE(entry->summary_shown(), QStringLiteral("Source"));
        // Only the visible text is cut; the full name stays available here.
        QCOMPARE(entry->accessibleDescription().section(QLatin1Char('\n'), 0, 0), name);

        // A label with no width yet gets the whole text.
        QLabel unsized;
        // Qt gives a widget that was never shown a default size, so the zero width has to be set
        // by hand.
        unsized.resize(0, 0);
        QCOMPARE(ostravel::window::elided(&unsized, name), name);
    }

    void activation_reports_the_key_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reported");
        QTest::newRow("left press") << "left" << true;
        QTest::newRow("right press") << "right" << false;
        QTest::newRow("Return") << "return" << true;
        // Qt reports the keypad's Enter as a different key from Return, so each has a row.
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Space") << "space" << true;
        QTest::newRow("a letter") << "x" << false;
    }
    void activation_reports_the_key()
    {
        QFETCH(QString, how);
        QFETCH(bool, reported);
        BoardsSidebar sidebar;
        sidebar.show_boards(items("A,B"), std::nullopt);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SidebarEntry* b = sidebar.entry(QStringLiteral("B"));
        // Created after the list is shown, so it records only what the activation sends.
        QSignalSpy selected(&sidebar, &BoardsSidebar::board_selected);
        if (how == QLatin1String("left"))
            QTest::mouseClick(b, Qt::LeftButton);
        else if (how == QLatin1String("right"))
            QTest::mouseClick(b, Qt::RightButton);
        else if (how == QLatin1String("return"))
            QTest::keyClick(b, Qt::Key_Return);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(b, Qt::Key_Enter);
        else if (how == QLatin1String("space"))
            QTest::keyClick(b, Qt::Key_Space);
        else
            QTest::keyClick(b, Qt::Key_X);
        // Exactly one report: a click is a press and a release, and the two together must not
        // count twice.
        QCOMPARE(selected.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(selected.front().front().toString(), QStringLiteral("B"));
        // Activation marks nothing by itself, and a click does not take the focus.
        QVERIFY(!b->marked());
        QCOMPARE(b->focusPolicy(), Qt::TabFocus);
    }

    // The column as the user sees it: fixed width, the sheet's background, the selected entry's
    // own background and the dots in their colours.
    void screenshot()
    {
        BoardsSidebar sidebar;
        sidebar.resize(230, 240);
        sidebar.show_boards({{"A", "Studio left (SER-A)", "Source · Streaming · /dev/ttyACM0", "#2e9e4f"},
                             {"B", "Hall (SER-B)", "Sink · Not joined · /dev/ttyACM1", "#b03030"},
                             {"C", "SER-C", "Source · Disconnected", "#9a9a9a"}},
                            QStringLiteral("B"));
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        const QImage image = sidebar.grab().toImage();
        save_screenshot(image, QStringLiteral("sidebar.png"));
        QCOMPARE(sidebar.width(), ostravel::window::SIDEBAR_WIDTH);
        // The looked-up value is dereferenced at once, so the name must exist in the token table.
        const auto token = [](const char* name) {
            return QColor(*ostravel::theme::lookup(ostravel::theme::MQT_TOKENS(), QString::fromUtf8(name)));
        };
        // A point near the bottom left corner, which has to lie below the entries to show the bare
        // background.
        QCOMPARE(image.pixelColor(2, image.height() - 3), token("sidebar"));
        SidebarEntry* b = sidebar.entry(QStringLiteral("B"));
        // The point is 4 pixels in from the entry's right edge at half its height, to miss the dot
        // and the texts. mapTo() turns it into a position in the grabbed image.
        QCOMPARE(image.pixelColor(b->mapTo(&sidebar, QPoint(b->width() - 4, b->height() / 2))),
                 token("sidebar_selected"));
    }
};

QTEST_MAIN(TestBoardsSidebar)
#include "tst_boards_sidebar.moc"
