/*
 * Checks a custom title bar from the outside: its named parts, its layout, and how it acts on the
 * window it serves. The fixture places the bar in a frameless window that counts presses and close
 * requests, and replaces the move hand-over with one that records the handle it was given. Control
 * runs both ways: clicks on the bar change the window, and changes to the window's title or state
 * must show in the bar. Tests that need geometry, window state or a native handle show the window
 * first; the others leave it unshown.
 */
#include "ostravel/gui/chrome/chrome.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The glyph names what the button would do next: this one shows while the window is not maximised,
// RESTORE while it is.
const QString MAXIMIZE = QStringLiteral("\u2610");
const QString RESTORE = QStringLiteral("\u2750");

// A top-level window that counts the presses which reach it and can refuse to close, so
// that the close button is seen to ask rather than to force.
class Window : public QWidget
{
public:
    int presses = 0;
    int close_requests = 0;
    bool refuse_close = false;

protected:
    // Qt passes a press that a child ignores up to its parent, so this count tells whether the bar
    // let the press go.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void closeEvent(QCloseEvent* event) override
    {
        // Counted before the refusal, so a refused request still shows. An ignored close event
        // leaves the window visible.
        ++close_requests;
        if (refuse_close)
            event->ignore();
    }
};

// A shown frameless window holding a title bar whose move hand-over is recorded.
struct Fixture {
    Window window;
    TitleBar* bar = nullptr;
    QList<QWindow*> moves;

    // With `show` false the window gets no native handle and its layout is not settled, which is
    // enough for reading texts and pixmaps.
    explicit Fixture(bool show = true)
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setWindowTitle(QStringLiteral("Boards"));
        auto* column = new QVBoxLayout(&window);
        bar = new TitleBar(&window);
        bar->set_move_starter([this](QWindow* handle) {
            moves.append(handle);
            return true;
        });
        // Adding the bar to the layout makes it a child of the window; the constructor argument
        // alone does not, as the last test relies on.
        column->addWidget(bar);
        column->addStretch(1);
        window.resize(640, 400);
        if (show) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    }

    // Looks up by object name and gives null for a name the bar does not have; callers use the
    // result unchecked.
    QPushButton* button(const char* name) { return bar->findChild<QPushButton*>(name); }
    QLabel* label(const char* name) { return bar->findChild<QLabel*>(name); }
    // In the bar's coordinates, because the tests send their clicks to the bar itself and not to
    // the label lying there.
    QPoint on_title() { return label("titleText")->geometry().center(); }
};

using Act = std::function<void(Fixture&)>;

}  // namespace

// Lets the test table store an Act in a QVariant. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Act)

class TestTitleBar : public QObject
{
    Q_OBJECT
private slots:
    void builds_its_named_parts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("minimise") << "windowMin" << QStringLiteral("\u2013");
        QTest::newRow("maximise") << "windowMax" << MAXIMIZE;
        QTest::newRow("close") << "windowClose" << QStringLiteral("\u2715");
    }
    void builds_its_named_parts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Fixture f(false);
        QCOMPARE(f.bar->objectName(), QStringLiteral("titleBar"));
        // A QWidget subclass needs this attribute for a style sheet background to be painted.
        QVERIFY(f.bar->testAttribute(Qt::WA_StyledBackground));
        auto* button = f.bar->findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        // Clicking a window button must not take the keyboard focus from the widget being worked
        // in.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(f.label("titleIcon")->pixmap().size(), QSize(16, 16));
    }

    void title_follows_the_window()
    {
        Fixture f(false);
        QCOMPARE(f.label("titleText")->text(), QStringLiteral("Boards"));
        f.window.setWindowTitle(QStringLiteral("<b>Two</b> boards"));
        QCOMPARE(f.label("titleText")->text(), QStringLiteral("<b>Two</b> boards"));
        // The text reads back the same whether or not it is rendered as markup, so only the format
        // shows that the tags appear literally.
        QCOMPARE(f.label("titleText")->textFormat(), Qt::PlainText);
    }

    // The white artwork would vanish on a light bar: the mark shows in the bar's text colour,
    // and a new palette (a theme switch) tints it again.
    void mark_takes_the_text_colour()
    {
        Fixture f(false);
        // Gathers the distinct colours of the mark. Comparing with a set of one fails both for a
        // second colour and for a mark with no solid pixel, whose set is empty.
        const auto ink_of = [&] {
            const QImage mark = f.label("titleIcon")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            QSet<QRgb> colours;
            for (int y = 0; y < mark.height(); ++y) {
                for (int x = 0; x < mark.width(); ++x) {
                    const QColor c = mark.pixelColor(x, y);
                    // Half-transparent edge pixels are left out, since rounding in premultiplied
                    // images can shift their colour slightly.
                    if (c.alpha() == 255)
                        colours.insert(c.rgb());
                }
            }
            return colours;
        };
        const QColor text = f.bar->palette().color(QPalette::WindowText);
        QCOMPARE(ink_of(), QSet<QRgb>{text.rgb()});
        QPalette palette = f.bar->palette();
        palette.setColor(QPalette::WindowText, QColor("#123456"));
        // Nothing else is called afterwards: the palette change alone has to make the bar tint its
        // mark again.
        f.bar->setPalette(palette);
        QCOMPARE(ink_of(), QSet<QRgb>{QColor("#123456").rgb()});
    }

    void buttons_sit_together_at_the_right_end()
    {
        Fixture f;
        const QRect min = f.button("windowMin")->geometry();
        const QRect max = f.button("windowMax")->geometry();
        const QRect close = f.button("windowClose")->geometry();
        // QRect's right() is the last pixel inside, hence the 1 taken off here and the 1 added
        // below where two buttons touch without a gap.
        QCOMPARE(close.right(), f.bar->width() - 1);
        QCOMPARE(max.right() + 1, close.left());
        QCOMPARE(min.right() + 1, max.left());
        QCOMPARE(f.label("titleIcon")->x(), 10);
        // A gap of 8 after the icon: an icon label 16 wide would cover 10 to 25 and put the title
        // at 34.
        QCOMPARE(f.label("titleText")->x(), f.label("titleIcon")->geometry().right() + 1 + 8);
    }

    void glyph_follows_the_window_state_data()
    {
        QTest::addColumn<bool>("bar_shown");
        // Each row brings its own way to maximise and to restore, so one test body covers all the
        // routes.
        QTest::addColumn<Act>("maximise");
        QTest::addColumn<Act>("restore");
        const Act code_max = [](Fixture& f) { f.window.showMaximized(); };
        const Act code_normal = [](Fixture& f) { f.window.showNormal(); };
        const Act state_max = [](Fixture& f) { f.window.setWindowState(Qt::WindowMaximized); };
        const Act state_normal = [](Fixture& f) { f.window.setWindowState(Qt::WindowNoState); };
        const Act button = [](Fixture& f) { f.button("windowMax")->click(); };
        const Act twice = [](Fixture& f) {
            QTest::mouseDClick(f.bar, Qt::LeftButton, {}, f.on_title());
        };
        QTest::newRow("by code") << true << code_max << code_normal;
        QTest::newRow("by window state") << true << state_max << state_normal;
        // The same action both times, because the button toggles; the double click row works
        // likewise.
        QTest::newRow("by the button") << true << button << button;
        QTest::newRow("by double click") << true << twice << twice;
        // A hidden bar must still keep its glyph up to date, so that it is right when the bar is
        // shown again.
        QTest::newRow("bar hidden") << false << code_max << state_normal;
    }
    void glyph_follows_the_window_state()
    {
        QFETCH(bool, bar_shown);
        QFETCH(Act, maximise);
        QFETCH(Act, restore);
        Fixture f;
        f.bar->setVisible(bar_shown);
        maximise(f);
        QVERIFY(f.window.isMaximized());
        // Read straight after the change, with no waiting, so the glyph has to be updated as the
        // state changes.
        QCOMPARE(f.button("windowMax")->text(), RESTORE);
        restore(f);
        QVERIFY(!f.window.isMaximized());
        QCOMPARE(f.button("windowMax")->text(), MAXIMIZE);
    }

    void press_moves_only_a_normal_window_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<int>("moves");
        QTest::newRow("left, normal") << Qt::LeftButton << false << 1;
        QTest::newRow("left, maximised") << Qt::LeftButton << true << 0;
        QTest::newRow("right, normal") << Qt::RightButton << false << 0;
    }
    void press_moves_only_a_normal_window()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, maximised);
        QFETCH(int, moves);
        Fixture f;
        if (maximised)
            f.window.showMaximized();
        // Goes directly to the bar, so no other widget can take the press first.
        QTest::mousePress(f.bar, button, {}, f.on_title());
        QCOMPARE(f.moves.size(), moves);
        if (moves)
            QCOMPARE(f.moves.first(), f.window.windowHandle());
        // A press the bar does not take goes on to the window, as any unhandled press does.
        QCOMPARE(f.window.presses, moves ? 0 : 1);
    }

    void press_without_a_native_window_moves_nothing()
    {
        Fixture f(false);
        QVERIFY(!f.window.windowHandle());
        // A fixed point, as the title label's place is only settled once the window is shown.
        QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(40, 5));
        QVERIFY(f.moves.isEmpty());
        // With no handle to move, the bar must leave the press unhandled, so it arrives at the
        // window.
        QCOMPARE(f.window.presses, 1);
    }

    void double_click_toggles_only_with_the_left_button_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("left") << Qt::LeftButton << true;
        QTest::newRow("right") << Qt::RightButton << false;
    }
    void double_click_toggles_only_with_the_left_button()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, toggles);
        Fixture f;
        QTest::mouseDClick(f.bar, button, {}, f.on_title());
        QCOMPARE(f.window.isMaximized(), toggles);
        // For the left button this second double click restores the window; for the right one
        // nothing has changed either time, so the last check holds for both rows.
        QTest::mouseDClick(f.bar, button, {}, f.on_title());
        QVERIFY(!f.window.isMaximized());
    }

    void close_button_asks_the_window()
    {
        Fixture f;
        f.window.refuse_close = true;
        f.button("windowClose")->click();
        QCOMPARE(f.window.close_requests, 1);
        // A button that hid or destroyed the window directly would fail here, although the request
        // was counted.
        QVERIFY(f.window.isVisible());
        f.window.refuse_close = false;
        f.button("windowClose")->click();
        QCOMPARE(f.window.close_requests, 2);
        QVERIFY(!f.window.isVisible());
    }

    void minimise_button_minimises()
    {
        Fixture f;
        f.button("windowMin")->click();
        QVERIFY(f.window.isMinimized());
    }

    void outlives_its_window_quietly()
    {
        // The window dies before the bar. The bar lives on the stack and is not its child,
        // otherwise destroying the window would delete it too.
        auto window = std::make_unique<QWidget>();
        TitleBar bar(window.get());
        window.reset();
        QEvent change(QEvent::WindowStateChange);
        // Called by hand with the kind of event the window would have sent. False means the event
        // is not held back, and the call must not touch the window that is gone.
        QVERIFY(!bar.eventFilter(&bar, &change));
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(5, 5));
        // After a press and a double click with no window to act on, the glyph still has its
        // starting form.
        QCOMPARE(bar.findChild<QPushButton*>("windowMax")->text(), MAXIMIZE);
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_title_bar.moc"
