#include "ostravel/gui/chrome/chrome.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// The window's content: counts the presses and double clicks that reach it.
class Content : public QWidget
{
public:
    // Counts either button, and the event stays accepted here, so a press on the content does not
    // travel on to the window.
    int presses = 0;
    int double_clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Without this override QWidget would treat a double click as another press, and the two
    // counts could not be told apart.
    void mouseDoubleClickEvent(QMouseEvent*) override { ++double_clicks; }
};

const QRect FRAME(100, 100, 800, 600);  // right() 899, bottom() 699

// A shown frameless window at FRAME with a title bar over its content, resize edges switched
// on, and both window-system hand-overs recorded.
struct Fixture {
    // The window owns the bar and the content from the moment its layout takes them; the pointers
    // below are only for access.
    QWidget window;
    TitleBar* bar = nullptr;
    Content* content = nullptr;
    EdgeResizer* resizer = nullptr;
    QList<Qt::Edges> resizes;
    int moves = 0;
    int closes = 0;
    // What the recorded resize hand-over answers. It is read at each press, so a test may change
    // it after the fixture is built.
    bool resize_taken = true;

    // The starters capture this fixture's address, so a fixture must stay where it was built.
    Fixture()
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new TitleBar(&window);
        bar->set_move_starter([this](QWindow*) {
            ++moves;
            return true;
        });
        // Listens for the press and not the click, so a press that slips through to the button
        // counts even before its release.
        QObject::connect(bar->findChild<QPushButton*>("windowClose"), &QPushButton::pressed,
                         [this] { ++closes; });
        content = new Content;
        column->addWidget(bar);
        column->addWidget(content, 1);
        // Made before the window has a native window, as the main window makes it.
        resizer = new EdgeResizer(&window);
        resizer->set_resize_starter([this](QWindow* handle, Qt::Edges edges) {
            // Edges asked for with a handle other than this window's are not recorded, so a wrong
            // handle shows up as a missing entry.
            if (handle == window.windowHandle())
                resizes.append(edges);
            return resize_taken;
        });
        resizer->set_active(true);
        window.setGeometry(FRAME);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The tests' global points rely on the window sitting exactly here; a frame added or moved
        // by the platform would shift every band.
        QCOMPARE(window.frameGeometry(), FRAME);
    }

    QWindow* handle() { return window.windowHandle(); }
    // For example, global (103, 103) less the corner (100, 100) gives (3, 3) in the window.
    QPoint local(QPoint global) { return global - window.frameGeometry().topLeft(); }
    // A move to where the pointer already is never reaches the window, so the pointer first
    // goes one pixel aside.
    void move_to(QPoint global)
    {
        // The last move decides. For x = 892 the pointer first lands on 893, inside the right
        // band, and then leaves it; for x = 106 it comes from 107, outside the left band.
        QTest::mouseMove(handle(), local(global) + QPoint(1, 0));
        QTest::mouseMove(handle(), local(global));
    }
    void press(QPoint global, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(handle(), button, {}, local(global));
        QTest::mouseRelease(handle(), button, {}, local(global));
    }
    // A top-level window with no cursor of its own reports the arrow, so any other shape must have
    // been set on it.
    bool custom_cursor() { return window.cursor().shape() != Qt::ArrowCursor; }
    // Whether any widget of the window saw a press: the content counts its own, the title
    // bar starts a move on a left press, the close button is pressed.
    int presses_seen() { return content->presses + moves + closes; }
};

const QPoint INTERIOR(500, 400);
// Three pixels in from both sides, so it lies in the left and top bands at once.
const QPoint TOP_LEFT(103, 103);

}  // namespace

// A slot ending in _data fills a table, and the slot of the same name without the ending runs once
// per row.
class TestEdgeResizer : public QObject
{
    Q_OBJECT
private slots:
    void cursor_follows_the_bands_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("shape");  // -1: no cursor of the resizer's own
        QTest::newRow("left edge") << QPoint(100, 400) << int(Qt::SizeHorCursor);
        // Bands are seven pixels deep: 100 to 106 on the left, and 893 to 899 on the right, with
        // 107 and 892 the first pixels outside.
        QTest::newRow("left band end") << QPoint(106, 400) << int(Qt::SizeHorCursor);
        QTest::newRow("past left band") << QPoint(107, 400) << -1;
        QTest::newRow("right edge") << QPoint(899, 400) << int(Qt::SizeHorCursor);
        QTest::newRow("right band end") << QPoint(893, 400) << int(Qt::SizeHorCursor);
        QTest::newRow("past right band") << QPoint(892, 400) << -1;
        QTest::newRow("top edge") << QPoint(500, 100) << int(Qt::SizeVerCursor);
        QTest::newRow("top band end") << QPoint(500, 106) << int(Qt::SizeVerCursor);
        QTest::newRow("past top band") << QPoint(500, 107) << -1;
        QTest::newRow("bottom edge") << QPoint(500, 699) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom band end") << QPoint(500, 693) << int(Qt::SizeVerCursor);
        QTest::newRow("past bottom band") << QPoint(500, 692) << -1;
        // The innermost pixel of both bands; where two bands overlap the cursor turns diagonal.
        QTest::newRow("top-left") << QPoint(106, 106) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << QPoint(893, 693) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << QPoint(893, 100) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left") << QPoint(100, 699) << int(Qt::SizeBDiagCursor);
        QTest::newRow("interior") << INTERIOR << -1;
    }
    void cursor_follows_the_bands()
    {
        QFETCH(QPoint, point);
        QFETCH(int, shape);
        Fixture f;
        // Start from another band's cursor, so that leaving a band is seen to take it back.
        f.move_to(QPoint(899, 400));
        QVERIFY(f.custom_cursor());
        f.move_to(point);
        QCOMPARE(f.custom_cursor(), shape != -1);
        if (shape != -1)
            QCOMPARE(int(f.window.cursor().shape()), shape);
    }

    void press_in_a_band_hands_over_the_resize_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("taken");
        // Kept as a plain number so that 0 can stand for no request at all.
        QTest::addColumn<int>("edges");  // asked of the window system; 0: nothing asked
        QTest::addColumn<int>("seen");   // presses that reached a widget
        const int top_left = int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top-left corner") << TOP_LEFT << Qt::LeftButton << true << top_left << 0;
        QTest::newRow("bottom-right corner")
            << QPoint(899, 699) << Qt::LeftButton << true << int(Qt::RightEdge | Qt::BottomEdge) << 0;
        QTest::newRow("top over the title bar")
            << QPoint(500, 100) << Qt::LeftButton << true << int(Qt::TopEdge) << 0;
        // The close button lies under this corner, so a count of 0 also shows that it was not
        // pressed.
        QTest::newRow("top-right, over the close button")
            << QPoint(897, 102) << Qt::LeftButton << true << int(Qt::RightEdge | Qt::TopEdge) << 0;
        QTest::newRow("interior") << INTERIOR << Qt::LeftButton << true << 0 << 1;
        QTest::newRow("right button") << QPoint(100, 400) << Qt::RightButton << true << 0 << 1;
        // The edge is asked for, the answer is no, and the press then reaches the content as if
        // there were no band.
        QTest::newRow("refused") << QPoint(100, 400) << Qt::LeftButton << false << int(Qt::LeftEdge)
                                 << 1;
    }
    void press_in_a_band_hands_over_the_resize()
    {
        QFETCH(QPoint, point);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, taken);
        QFETCH(int, edges);
        QFETCH(int, seen);
        Fixture f;
        f.resize_taken = taken;
        f.press(point, button);
        // Compares the whole list, so a second request for the same press would fail as well as a
        // missing one.
        QCOMPARE(f.resizes, edges ? QList<Qt::Edges>{Qt::Edges(edges)} : QList<Qt::Edges>{});
        QCOMPARE(f.presses_seen(), seen);
    }

    void double_click_after_a_resize_press_is_swallowed_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("resize taken") << true;
        QTest::newRow("resize refused") << false;
    }
    void double_click_after_a_resize_press_is_swallowed()
    {
        QFETCH(bool, taken);
        Fixture f;
        f.resize_taken = taken;
        // The point is two pixels below the top edge, in the top band and over the title bar. The
        // double click brings an ordinary press with it, which is what asks for the resize.
        QTest::mouseDClick(f.handle(), Qt::LeftButton, {}, f.local(QPoint(400, 102)));
        QVERIFY(!f.resizes.isEmpty());
        // A refused resize leaves the double click to the title bar, which maximises.
        QCOMPARE(f.window.isMaximized(), !taken);
        // A move starts only if the first press got through to the title bar, so this follows the
        // refusal just as the maximising does.
        QCOMPARE(f.moves > 0, !taken);
    }

    void double_click_in_the_interior_passes()
    {
        Fixture f;
        QTest::mouseDClick(f.handle(), Qt::LeftButton, {}, f.local(INTERIOR));
        QCOMPARE(f.content->double_clicks, 1);
        // A later double click in a band, after a press that took no resize, passes too.
        f.resize_taken = false;
        // Height 695 is in the bottom band (693 to 699) while 110 is past the left one, so a
        // single edge is asked for, over the content.
        QTest::mouseDClick(f.handle(), Qt::LeftButton, {}, f.local(QPoint(110, 695)));
        QCOMPARE(f.content->double_clicks, 2);
    }

    void maximised_window_has_no_band()
    {
        Fixture f;
        f.window.showMaximized();
        QVERIFY(f.window.isMaximized());
        const QRect frame = f.window.frameGeometry();
        // This corner would be in two bands in a normal window. It is taken from the maximised
        // frame, as FRAME no longer applies, and lies over the content, which counts the press.
        const QPoint corner(frame.left(), frame.bottom());
        f.move_to(corner);
        QVERIFY(!f.custom_cursor());
        f.press(corner);
        QVERIFY(f.resizes.isEmpty());
        QCOMPARE(f.content->presses, 1);
    }

    void cursor_is_taken_back_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("pointer leaves") << 0;
        QTest::newRow("window maximised") << 1;
        QTest::newRow("edges switched off") << 2;
    }
    void cursor_is_taken_back()
    {
        QFETCH(int, how);
        Fixture f;
        f.move_to(TOP_LEFT);
        QVERIFY(f.custom_cursor());
        if (how == 0) {
            QEvent leave(QEvent::Leave);
            // Sent to the native window by hand, because moves inside the window never produce a
            // leave.
            QCoreApplication::sendEvent(f.handle(), &leave);
        } else if (how == 1) {
            f.window.showMaximized();
        } else {
            f.resizer->set_active(false);
        }
        QVERIFY(!f.custom_cursor());
    }

    void moves_with_a_button_held_keep_the_cursor()
    {
        Fixture f;
        f.resize_taken = false;
        // The press starts outside the bands, so the move that follows is a drag passing into a
        // corner and must not bring up a resize cursor.
        QTest::mousePress(f.handle(), Qt::LeftButton, {}, f.local(INTERIOR));
        QTest::mouseMove(f.handle(), f.local(TOP_LEFT));
        QVERIFY(!f.custom_cursor());
        // Ends the press begun above, so that no button is left down for later tests.
        QTest::mouseRelease(f.handle(), Qt::LeftButton, {}, f.local(TOP_LEFT));
    }

    void inactive_edges_change_nothing()
    {
        Fixture f;
        f.resizer->set_active(false);
        f.move_to(TOP_LEFT);
        QVERIFY(!f.custom_cursor());
        f.press(QPoint(100, 400));
        QVERIFY(f.resizes.isEmpty());
        QCOMPARE(f.content->presses, 1);
        // Switching on again must work on the same resizer; the list then holds this one press and
        // nothing from the inactive time.
        f.resizer->set_active(true);
        f.press(QPoint(100, 400));
        QCOMPARE(f.resizes, QList<Qt::Edges>{Qt::LeftEdge});
    }

    // The fixture makes the resizer before the native window exists; here the order is reversed,
    // so the resizer has to find a handle that is already there.
    void follows_a_native_window_made_before_it()
    {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(FRAME);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* resizer = new EdgeResizer(&window);
        QList<Qt::Edges> asked;
        resizer->set_resize_starter([&asked](QWindow*, Qt::Edges edges) {
            asked.append(edges);
            return true;
        });
        resizer->set_active(true);
        // Window coordinates this time: (0, 300) is global (100, 400), on the left edge.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(0, 300));
        QCOMPARE(asked, QList<Qt::Edges>{Qt::LeftEdge});
    }
};

QTEST_MAIN(TestEdgeResizer)
#include "tst_edge_resizer.moc"
