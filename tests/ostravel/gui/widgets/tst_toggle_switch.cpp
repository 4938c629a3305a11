/*
 * Paints ToggleSwitch and compares single pixels with theme colours and a fixed knob colour. The
 * expected places follow one layout: a 40 by 20 track at the left, centred in height, with the
 * knob centred at x 10 when off and at x 30 when on. The tests share the applied theme: it is set
 * once before them, and the one test that changes it ends by putting it back. Size hints, focus
 * policy, cursor and click signals are checked without pixels.
 */
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/toggle.h"

#include <QtTest>

#include <cstdlib>

namespace theme = ostravel::theme;

namespace {

const QColor KNOB("#f4f4f4");

// Compares the colour channels and ignores alpha, so a faded colour can be matched with the opaque
// theme colour; alpha needs its own check.
bool close_to(const QColor& got, const QColor& expected, int tolerance = 1)
{
    return std::abs(got.red() - expected.red()) <= tolerance &&
           std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

QColor theme_colour(const char* key)
{
    return QColor(theme::colour(QString::fromLatin1(key)));
}

// A switch whose preferred size is larger: its minimum must follow.
class WideSwitch : public ToggleSwitch
{
public:
    QSize sizeHint() const override { return {60, 30}; }
};

}  // namespace

class TestToggleSwitch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    void knob_and_track_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QPoint>("knob");
        // The track is sampled where the knob sits in the other state, so a knob drawn on the
        // wrong side fails both samples.
        QTest::addColumn<QPoint>("track");
        QTest::addColumn<QString>("track_colour");
        QTest::newRow("off") << QSize(40, 20) << false << QPoint(10, 10) << QPoint(30, 10) << "muted";
        QTest::newRow("on") << QSize(40, 20) << true << QPoint(30, 10) << QPoint(10, 10) << "joined";
        // A taller widget centres the track: top 10.
        QTest::newRow("off, 40 high") << QSize(60, 40) << false << QPoint(10, 20) << QPoint(30, 20)
                                      << "muted";
        QTest::newRow("on, 40 high") << QSize(60, 40) << true << QPoint(30, 20) << QPoint(10, 20)
                                     << "joined";
    }
    void knob_and_track()
    {
        QFETCH(QSize, size);
        QFETCH(bool, on);
        QFETCH(QPoint, knob);
        QFETCH(QPoint, track);
        QFETCH(QString, track_colour);
        ToggleSwitch toggle;
        toggle.resize(size);
        toggle.setChecked(on);
        const QImage image = toggle.grab().toImage();
        QCOMPARE(image.pixelColor(knob), KNOB);
        QCOMPARE(image.pixelColor(track), theme_colour(qPrintable(track_colour)));
        // The knob is 14 px round, 3 px inside the track: its left and right edges.
        const int left = on ? 23 : 3;
        const int y = knob.y();
        QCOMPARE(image.pixelColor(left + 1, y), KNOB);
        QCOMPARE(image.pixelColor(left + 12, y), KNOB);
        // Off, the knob covers columns 3 to 16, so 2 and 17 must differ from it; on, it covers 23
        // to 36, so 22 and 37 must. The samples inside stay one column in from the edge, where
        // smoothing could blend the colour.
        QVERIFY(image.pixelColor(left - 1, y) != KNOB);
        QVERIFY(image.pixelColor(left + 14, y) != KNOB);
        if (size.width() > 40)  // beyond the track nothing is painted
            QCOMPARE(image.pixel(50, y), image.pixel(size.width() - 1, 0));
    }

    void disabled_track_is_faded_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("track_colour");
        QTest::newRow("off") << false << "muted";
        QTest::newRow("on") << true << "joined";
    }
    void disabled_track_is_faded()
    {
        QFETCH(bool, on);
        QFETCH(QString, track_colour);
        ToggleSwitch toggle;
        toggle.resize(40, 20);
        toggle.setChecked(on);
        toggle.setEnabled(false);
        // Painted over nothing, the track's own alpha shows.
        QImage image(toggle.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps a background from being filled in first, which
        // would make the pixels opaque.
        toggle.render(&image, {}, {}, QWidget::DrawChildren);
        const QPoint on_track(on ? 10 : 30, 10);
        const QColor track = image.pixelColor(on_track);
        QCOMPARE(track.alpha(), 110);
        // Premultiplied storage at alpha 110 loses precision: a channel of 101 is kept as 44 and
        // read back as 102, hence the wider tolerance.
        QVERIFY(close_to(track, theme_colour(qPrintable(track_colour)), 2));
        QCOMPARE(image.pixelColor(on ? 30 : 10, 10), KNOB);  // the knob stays opaque
    }

    void focus_ring_shows_only_with_focus()
    {
        QWidget window;
        auto* toggle = new ToggleSwitch(&window);
        toggle->setGeometry(0, 0, 60, 40);  // track from (0, 10); ring 2 px outside it
        window.resize(60, 40);
        window.show();
        window.activateWindow();
        // hasFocus() can be true only in the active window, so this wait must come before the
        // focus is set and read.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Two pixels above the track's top edge at y 10, so the ring can reach it but the track
        // cannot.
        const QPoint above_track(20, 8);
        toggle->clearFocus();  // an activated window hands its first control the focus
        QVERIFY(!toggle->hasFocus());
        const QColor without = toggle->grab().toImage().pixelColor(above_track);
        toggle->setFocus();
        QVERIFY(toggle->hasFocus());
        const QColor with = toggle->grab().toImage().pixelColor(above_track);
        QVERIFY(with != without);
        // Mostly covered by the ring, so close to its colour.
        const QColor hint = theme_colour("hint");
        QVERIFY(std::abs(with.red() - hint.red()) < std::abs(without.red() - hint.red()));
    }

    void sizes_follow_the_track()
    {
        ToggleSwitch toggle;
        QCOMPARE(toggle.sizeHint(), QSize(40, 20));
        QCOMPARE(toggle.minimumSizeHint(), QSize(40, 20));
        WideSwitch wide;
        // minimumSizeHint() has to go through the virtual sizeHint(); a fixed 40 by 20 would fail
        // here.
        QCOMPARE(wide.minimumSizeHint(), QSize(60, 30));
    }

    void state_is_the_buttons()
    {
        ToggleSwitch toggle;
        toggle.resize(40, 20);
        QVERIFY(toggle.isCheckable());
        QCOMPARE(toggle.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(toggle.cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(toggled.count(), 2);
        // The outer index picks the signal, the inner one its argument: the first click switches
        // on, the second off.
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
    }

    void theme_switch_recolours_the_track()
    {
        ToggleSwitch toggle;
        toggle.resize(40, 20);
        // The same switch is grabbed after each change, so it must take its colours anew and not
        // keep those it was built with.
        theme::apply(QStringLiteral("mqt-light"));
        QCOMPARE(toggle.grab().toImage().pixelColor(30, 10), theme_colour("muted"));
        theme::apply(QStringLiteral("mqt"));
        QCOMPARE(toggle.grab().toImage().pixelColor(30, 10), theme_colour("muted"));
        QCOMPARE(toggle.grab().toImage().pixelColor(10, 10), KNOB);
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggle_switch.moc"
