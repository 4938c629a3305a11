// The traffic monitor's console view on its own: the line limit keeps the newest lines; a reader
// at the end follows it, a reader scrolled up keeps the first line on screen (or is taken to the
// top once that line is dropped); a user copies as from any text console (a drag over part of a
// line, a double-clicked word, the context menu's Copy and Select All, Ctrl+C and Ctrl+A);
// replace, clear and the text, also when the base class's own clear or setPlainText changed
// it; a reader at the end stays there through a theme switch or a smaller window, and a scroll up
// after that is the reader's own; a reader scrolled up keeps its first line through both, and one
// that a taller view leaves at the end follows; text put in place of the old is read from its
// top; and a long line is shown whole, scrolling sideways.

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/traffic_line.h"
#include "ostravel/gui/window/traffic_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace ostravel;
using namespace ostravel::gui;

namespace {

// Lines "L<from>" up to "L<to - 1>".
QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QStringLiteral("L%1").arg(i);
    return out;
}

void show(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

// The text of the line at the top of the view.
QString top_line(const TrafficView& view) { return view.cursorForPosition(QPoint(4, 2)).block().text(); }

// Whether the last line is wholly on screen, the scroll bar at its end.
bool shows_last_line(const TrafficView& view)
{
    const QScrollBar* bar = view.verticalScrollBar();
    QTextCursor last(view.document()->lastBlock());
    return bar->value() == bar->maximum() && view.cursorRect(last).bottom() < view.viewport()->height();
}

// The mouse wheel turned `notches` notches away from the user: up the text.
void wheel(TrafficView& view, int notches)
{
    const QPoint at = view.viewport()->rect().center();
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

// The view as the window holds it: in the traffic strip, below the boards' area, past a splitter
// handle that the theme's sheet draws. A theme switch takes one sheet away before it sets the
// next, so the handle, and with it the strip, changes size on the way.
struct Strip {
    explicit Strip(int height)
    {
        split.setObjectName("pageSplit");
        split.addWidget(new QWidget);
        auto* strip = new QWidget;
        strip->setObjectName("trafficStrip");
        auto* layout = new QVBoxLayout(strip);
        layout->setContentsMargins(8, 4, 8, 4);
        view = new TrafficView;
        view->setObjectName("trafficView");
        layout->addWidget(view);
        split.addWidget(strip);
        split.setStretchFactor(0, 0);
        split.setStretchFactor(1, 1);
        split.resize(500, 400);
        split.show();
        split.setSizes({400 - height, height});
    }
    QSplitter split{Qt::Vertical};
    TrafficView* view = nullptr;
};

// Where, in the viewport, the character at `column` of line `line` starts (halfway down the line).
QPoint spot(const TrafficView& view, int line, int column)
{
    QTextCursor cursor(view.document()->findBlockByNumber(line));
    cursor.setPosition(cursor.position() + column);
    const QRect rect = view.cursorRect(cursor);
    return {rect.center().x() + 1, rect.center().y()};
}

// Texts of a menu's actions without their mnemonics and shortcuts; separators left out.
QStringList entries(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            out << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    }
    return out;
}

QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == text)
            return action;
    }
    return nullptr;
}

const QStringList TRAFFIC{
    "12:00:00.120  Desk (SN1)  \u2192  AT+BTDEVNAME?",
    "12:00:00.180  Desk (SN1)  \u2190  +BTDEVNAME: \"Desk\"",
    "12:00:00.181  Desk (SN1)  \u2190  OK",
};

}  // namespace

class TestTrafficView : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        if (theme::active().key != QStringLiteral("native"))
            theme::apply(QStringLiteral("native"));
    }

    void is_a_read_only_console()
    {
        TrafficView view;
        QVERIFY(view.isReadOnly());
        QVERIFY(view.textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(view.maximumBlockCount(), LINE_LIMIT);
        QVERIFY(!view.isUndoRedoEnabled());
        QCOMPARE(view.font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QCOMPARE(view.contextMenuPolicy(), Qt::DefaultContextMenu);
        QCOMPARE(view.line_count(), 0);
        QCOMPARE(view.text(), QString());
    }

    // Whatever the batch sizes, the view ends with exactly the newest lines, none twice and none
    // lost in between.
    void limit_keeps_the_newest_lines_data()
    {
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("below the limit") << QList<int>{3, 4};
        QTest::newRow("exactly the limit") << QList<int>{1500, 500};
        QTest::newRow("one batch over the limit into an empty view") << QList<int>{2600};
        QTest::newRow("a few lines, then a batch over the limit") << QList<int>{5, 2001};
        QTest::newRow("a full view, then one line") << QList<int>{2000, 1};
        QTest::newRow("a full view, then exactly the limit") << QList<int>{2000, 2000};
        QTest::newRow("many batches around the limit") << QList<int>{1999, 2, 700, 1300, 1};
    }
    void limit_keeps_the_newest_lines()
    {
        QFETCH(QList<int>, batches);
        TrafficView view;
        int total = 0;
        for (const int size : batches) {
            view.append(numbered(total, total + size));
            total += size;
        }
        const int kept = std::min(total, LINE_LIMIT);
        QCOMPARE(view.line_count(), kept);
        QCOMPARE(view.text(), numbered(total - kept, total).join('\n'));
    }

    // Lines already shown: `shown`; the reader at the end or with line `first` at the top; then
    // the appends, each of `added` lines; the line expected at the top afterwards, or "" for the
    // end.
    void reader_keeps_its_place_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("first");  // -1: at the end
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QString>("top");  // empty: the last line is on screen
        QTest::newRow("at the end, nothing dropped") << 300 << -1 << QList<int>{50} << QString();
        QTest::newRow("at the end of a full view") << 2000 << -1 << QList<int>{800} << QString();
        QTest::newRow("scrolled up, nothing dropped") << 300 << 40 << QList<int>{50} << "L40";
        QTest::newRow("scrolled up, lines dropped above") << 2000 << 500 << QList<int>{300} << "L500";
        QTest::newRow("scrolled up, two appends") << 2000 << 500 << QList<int>{100, 200} << "L500";
        QTest::newRow("at the top, its line dropped") << 2000 << 0 << QList<int>{1} << "L1";
        QTest::newRow("scrolled up, its line dropped") << 2000 << 100 << QList<int>{300} << "L300";
    }
    void reader_keeps_its_place()
    {
        QFETCH(int, shown);
        QFETCH(int, first);
        QFETCH(QList<int>, added);
        QFETCH(QString, top);
        TrafficView view;
        show(view, {500, 200});
        view.append(numbered(0, shown));
        QScrollBar* bar = view.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        if (first >= 0) {
            bar->setValue(first);
            QCOMPARE(top_line(view), QStringLiteral("L%1").arg(first));
        }

        int total = shown;
        for (const int size : added) {
            view.append(numbered(total, total + size));
            total += size;
        }
        // At once: the place is settled by the append itself.
        if (top.isEmpty()) {
            QCOMPARE(bar->value(), bar->maximum());
            QTextCursor last(view.document()->lastBlock());
            QVERIFY(view.cursorRect(last).bottom() <= view.viewport()->height());
        } else {
            QCOMPARE(top_line(view), top);
            QVERIFY(bar->value() < bar->maximum());
        }
        QCOMPARE(view.text().split('\n').last(), QStringLiteral("L%1").arg(total - 1));
    }

    // A change of layout the reader did not make: a switch from the dark theme to the light one,
    // or a smaller window. A reader at the end stays at the end, the newest line whole on screen,
    // at once and as lines come; a reader scrolled up (`scroll`) keeps its first line, and follows
    // again once back at the end by hand. A reader the change left at the end who then scrolls up
    // keeps the first line scrolled to.
    void layout_change_keeps_the_reader_data()
    {
        QTest::addColumn<QString>("change");  // "theme" or "smaller"
        QTest::addColumn<QString>("scroll");  // empty: at the end; "... after": at the end until the change
        QTest::newRow("at the end, theme switch") << "theme" << QString();
        QTest::newRow("at the end, smaller window") << "smaller" << QString();
        QTest::newRow("scrolled up by the wheel, theme switch") << "theme" << "wheel";
        QTest::newRow("scrolled up by Page Up, smaller window") << "smaller" << "page up";
        // Scrolled up, a line come since, then back at the end by the reader's own key: the way
        // back counts against the end as it stood then, not as the new layout puts it.
        QTest::newRow("back at the end by hand, theme switch") << "theme" << "back to the end";
        QTest::newRow("back at the end by hand, smaller window") << "smaller" << "back to the end";
        // The view moved the bar to the new end itself: a wheel notch of three lines, as many as
        // the window lost, brings the bar back to where it stood before, and is still a move away
        // from the end.
        QTest::newRow("at the end, smaller window, then a notch up") << "smaller" << "a notch up after";
    }
    void layout_change_keeps_the_reader()
    {
        QFETCH(QString, change);
        QFETCH(QString, scroll);
        const int spacing = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).lineSpacing();
        // Whether a switch changes how many lines fit depends on where the strip's height falls
        // between two lines: every height across one line's spacing is tried.
        for (int height = 150; height < 150 + spacing; ++height) {
            const QByteArray where = QByteArray("strip of ") + QByteArray::number(height) + " px";
            theme::apply(QStringLiteral("mqt"));
            Strip strip(height);
            QVERIFY(QTest::qWaitForWindowExposed(&strip.split));
            TrafficView& view = *strip.view;
            view.append(numbered(0, 300));
            QCoreApplication::processEvents();
            QVERIFY2(shows_last_line(view), where);
            if (scroll == "wheel" || scroll == "back to the end")
                wheel(view, 10);
            else if (scroll == "page up")
                QTest::keyClick(&view, Qt::Key_PageUp);
            if (scroll == "back to the end") {
                view.append({"seen"});
                QTest::keyClick(&view, Qt::Key_End);
            }
            const bool at_end = scroll.isEmpty() || scroll == "back to the end" || scroll == "a notch up after";
            QCOMPARE(shows_last_line(view), at_end);
            const QString top = top_line(view);

            if (change == "theme")
                theme::apply(QStringLiteral("mqt-light"));
            else
                strip.split.resize(strip.split.width(), strip.split.height() - 3 * spacing);

            if (at_end) {
                QVERIFY2(shows_last_line(view), where);
                QCoreApplication::processEvents();
                QVERIFY2(shows_last_line(view), where);
                if (scroll == "a notch up after") {
                    wheel(view, 1);
                    QVERIFY2(!shows_last_line(view), where);
                    const QString kept = top_line(view);
                    view.append({"next"});
                    QVERIFY2(top_line(view) == kept, where + ": " + top_line(view).toUtf8());
                    QVERIFY2(!shows_last_line(view), where);
                    continue;
                }
                view.append({"next"});
                QVERIFY2(shows_last_line(view), where);
                continue;
            }
            QCoreApplication::processEvents();
            QVERIFY2(top_line(view) == top, where + ": " + top_line(view).toUtf8());
            view.append({"next"});
            QVERIFY2(top_line(view) == top, where + ": " + top_line(view).toUtf8());
            QTest::keyClick(&view, Qt::Key_End);
            view.append({"last"});
            QVERIFY2(shows_last_line(view), where);
        }
    }

    // Room made below a reader who scrolled up a little: a view grown past the lines below the
    // reader shows the newest line at its bottom, and what shows there goes on as lines come. A
    // view grown by less keeps the reader's first line.
    void room_below_the_reader_data()
    {
        QTest::addColumn<QString>("grown");  // by the "splitter", or the "window"
        QTest::addColumn<int>("notches");    // the wheel turned up, three lines a notch
        QTest::addColumn<bool>("follows");
        QTest::newRow("a notch up, taller by the splitter") << "splitter" << 1 << true;
        QTest::newRow("a notch up, taller window") << "window" << 1 << true;
        QTest::newRow("three notches up, taller by the splitter") << "splitter" << 3 << false;
    }
    void room_below_the_reader()
    {
        QFETCH(QString, grown);
        QFETCH(int, notches);
        QFETCH(bool, follows);
        const int grow = 5 * QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).lineSpacing();
        Strip strip(150);
        QVERIFY(QTest::qWaitForWindowExposed(&strip.split));
        TrafficView& view = *strip.view;
        view.append(numbered(0, 300));
        QCoreApplication::processEvents();
        wheel(view, notches);
        QVERIFY(!shows_last_line(view));
        const QString top = top_line(view);

        if (grown == "splitter") {
            const QList<int> sizes = strip.split.sizes();
            strip.split.setSizes({sizes[0] - grow, sizes[1] + grow});
        } else {
            strip.split.resize(strip.split.width(), strip.split.height() + grow);
        }
        QCoreApplication::processEvents();
        QCOMPARE(shows_last_line(view), follows);
        QCOMPARE(top_line(view) == top, !follows);
        view.append({"next"});
        QCOMPARE(shows_last_line(view), follows);
        if (!follows)
            QCOMPARE(top_line(view), top);
    }

    // Text put in place of the old (another filter) is read from its top: neither a later line
    // nor a change of layout takes the reader to its end.
    void replaced_text_is_read_from_the_top_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a line") << "a line";
        QTest::newRow("smaller window") << "smaller";
        QTest::newRow("taller window") << "taller";
        QTest::newRow("theme switch") << "theme";
    }
    void replaced_text_is_read_from_the_top()
    {
        QFETCH(QString, then);
        Strip strip(150);
        QVERIFY(QTest::qWaitForWindowExposed(&strip.split));
        TrafficView& view = *strip.view;
        view.append(numbered(0, 50));
        QCoreApplication::processEvents();
        QVERIFY(shows_last_line(view));
        view.replace(numbered(100, 400));
        QCoreApplication::processEvents();
        QCOMPARE(top_line(view), QString("L100"));

        const int spacing = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).lineSpacing();
        if (then == "a line")
            view.append({"next"});
        else if (then == "theme")
            theme::apply(QStringLiteral("mqt"));
        else
            strip.split.resize(strip.split.width(), strip.split.height() + (then == "taller" ? 3 : -3) * spacing);
        QCoreApplication::processEvents();
        QCOMPARE(top_line(view), QString("L100"));
        QVERIFY(!shows_last_line(view));
        view.append({"last"});
        QCOMPARE(top_line(view), QString("L100"));
    }

    // A drag from one character to another copies exactly the characters between; a
    // double click takes one word.
    void mouse_selects_any_span_data()
    {
        QTest::addColumn<int>("from_line");
        QTest::addColumn<int>("from_column");
        QTest::addColumn<int>("to_line");
        QTest::addColumn<int>("to_column");
        QTest::addColumn<QString>("copied");
        QTest::newRow("the command inside its line") << 0 << 32 << 0 << 42 << "BTDEVNAME?";
        QTest::newRow("backwards over the board") << 1 << 24 << 1 << 14 << "Desk (SN1)";
        QTest::newRow("the name inside quotes") << 1 << 42 << 1 << 46 << "Desk";
        QTest::newRow("across a line break") << 1 << 47 << 2 << 12 << "\n12:00:00.181";
    }
    void mouse_selects_any_span()
    {
        QFETCH(int, from_line);
        QFETCH(int, from_column);
        QFETCH(int, to_line);
        QFETCH(int, to_column);
        QFETCH(QString, copied);
        TrafficView view;
        show(view, {700, 200});
        view.append(TRAFFIC);
        QApplication::clipboard()->setText("before");
        QWidget* port = view.viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, spot(view, from_line, from_column));
        QTest::mouseMove(port, spot(view, to_line, to_column));
        QTest::mouseRelease(port, Qt::LeftButton, {}, spot(view, to_line, to_column));
        QCOMPARE(view.textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'), copied);
        view.copy();
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    void double_click_selects_a_word()
    {
        TrafficView view;
        show(view, {700, 200});
        view.append(TRAFFIC);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, spot(view, 0, 33));
        QCOMPARE(view.textCursor().selectedText(), QString("BTDEVNAME"));
    }

    // The menu a right click opens: Copy (only while something is selected) and Select All, and
    // nothing that would edit the console.
    void context_menu_offers_copy_and_select_all()
    {
        TrafficView view;
        show(view, {700, 200});
        view.append(TRAFFIC);

        std::unique_ptr<QMenu> menu(view.createStandardContextMenu());
        QCOMPARE(entries(*menu), (QStringList{"Copy", "Select All"}));
        QVERIFY(!entry(*menu, "Copy")->isEnabled());
        QVERIFY(entry(*menu, "Select All")->isEnabled());

        QTextCursor part(view.document()->findBlockByNumber(2));
        part.setPosition(part.position() + 29);
        part.setPosition(part.position() + 2, QTextCursor::KeepAnchor);
        view.setTextCursor(part);
        menu.reset(view.createStandardContextMenu());
        QVERIFY(entry(*menu, "Copy")->isEnabled());
        QApplication::clipboard()->setText("before");
        entry(*menu, "Copy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("OK"));
        entry(*menu, "Select All")->trigger();
        entry(*menu, "Copy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), TRAFFIC.join('\n'));

        // A right click pops that menu up.
        const QPoint at = spot(view, 0, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &click);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(entries(*popup), (QStringList{"Copy", "Select All"}));
        popup->close();
    }

    // Ctrl+A and Ctrl+C, after a click has given the view the focus.
    void keys_select_all_and_copy()
    {
        TrafficView view;
        show(view, {700, 200});
        view.append(TRAFFIC);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, spot(view, 1, 3));
        QVERIFY(view.hasFocus());
        QApplication::clipboard()->setText("before");
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), TRAFFIC.join('\n'));
    }

    void replace_clear_and_text_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("one line, no line break after it") << QStringList{"a"} << "a";
        QTest::newRow("one empty line") << QStringList{""} << "";
        QTest::newRow("an empty line between") << QStringList{"a", "", "b"} << "a\n\nb";
        QTest::newRow("an empty last line") << QStringList{"a", ""} << "a\n";
        QTest::newRow("over the limit: the newest") << numbered(0, 2300) << numbered(300, 2300).join('\n');
    }
    void replace_clear_and_text()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        TrafficView view;
        view.append(numbered(0, 5));
        view.replace(lines);
        QCOMPARE(view.text(), text);
        QCOMPARE(view.line_count(), std::min<int>(int(lines.size()), LINE_LIMIT));
        // An append after the replaced lines, the oldest of them dropped when the view is full.
        view.append({"after"});
        QStringList after = lines.mid(std::max<qsizetype>(0, lines.size() - LINE_LIMIT + 1));
        after << "after";
        QCOMPARE(view.text(), after.join('\n'));
        view.clear();
        QCOMPARE(view.text(), QString());
        QCOMPARE(view.line_count(), 0);
        view.append({"after"});
        QCOMPARE(view.text(), QString("after"));
    }

    // The base class's own clear and setPlainText leave the view knowing its lines: the next
    // append starts no empty line.
    void base_class_edits_keep_the_lines_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("cleared");  // by clear(), else by setPlainText(plain)
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("text");  // after the edit and an append of "after"
        QTest::newRow("cleared") << 5 << true << QString() << "after";
        QTest::newRow("set to nothing") << 5 << false << QString() << "after";
        QTest::newRow("set to two lines in an empty view") << 0 << false << "a\nb" << "a\nb\nafter";
    }
    void base_class_edits_keep_the_lines()
    {
        QFETCH(int, held);
        QFETCH(bool, cleared);
        QFETCH(QString, plain);
        QFETCH(QString, text);
        TrafficView view;
        view.append(numbered(0, held));
        QPlainTextEdit& base = view;
        if (cleared)
            base.clear();
        else
            base.setPlainText(plain);
        QCOMPARE(view.line_count(), plain.isEmpty() ? 0 : int(plain.count('\n')) + 1);
        view.append({"after"});
        QCOMPARE(view.text(), text);
        QCOMPARE(view.line_count(), int(text.count('\n')) + 1);
    }

    // A line wider than the view is neither cut nor wrapped: the view scrolls sideways to its end.
    void long_line_scrolls_sideways()
    {
        TrafficView view;
        show(view, {300, 150});
        const QString line = QStringLiteral("AT+LONG=") + QString(400, 'x') + QStringLiteral("END");
        view.append({"short", line});
        QCOMPARE(view.line_count(), 2);
        const QFontMetrics metrics(view.font());
        QScrollBar* sideways = view.horizontalScrollBar();
        QVERIFY2(sideways->maximum() >= metrics.horizontalAdvance(line) - view.viewport()->width(),
                 qPrintable(QString::number(sideways->maximum())));
        sideways->setValue(sideways->maximum());
        QTextCursor end(view.document()->lastBlock());
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect at = view.cursorRect(end);
        QVERIFY2(at.left() >= 0 && at.left() <= view.viewport()->width(), qPrintable(QString::number(at.left())));
        QCOMPARE(view.text(), "short\n" + line);
    }
};

QTEST_MAIN(TestTrafficView)
#include "tst_traffic_view.moc"
