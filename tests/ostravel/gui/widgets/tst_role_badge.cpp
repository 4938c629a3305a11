/*
 * Checks RoleBadge, a small picture of a board's role with three arcs that can carry a moving
 * wave. Input goes in through show_role with a role, a live flag and a connected flag; results are
 * read from the tooltip, from a rendered image and from the QTimeLine that exists as a child while
 * the wave runs. The theme is a further input, taken into account at the next show_role. Times are
 * set by hand on the timeline, so brightness can be compared with fixed alphas.
 */
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/gui/theme/theme.h"
#include "support/counted_badge.h"
#include "support/metatypes.h"
#include "support/painted_badge.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QTimeLine>
#include <QtTest>

#include <cstdlib>
#include <optional>

namespace theme = ostravel::theme;
using ostravel::test::painted;
using ostravel::test::painted_arc_alphas;

using Role = std::optional<QString>;

namespace {

const Role SOURCE = QStringLiteral("source");
const Role LISTENER = QStringLiteral("listener");

// Null when no wave runs, which the tests use as the sign of still arcs.
QTimeLine* wave_of(RoleBadge& badge)
{
    return badge.findChild<QTimeLine*>();
}

// Whether the alphas read from a picture are `expected` but for the rounding of a blend.
bool close_to(const QList<int>& got, const QList<int>& expected)
{
    // Lists of different lengths never match, which also keeps the loop within both.
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        if (std::abs(got[i] - expected[i]) > 3)
            return false;
    }
    return true;
}

// Writes the alphas as text for a failure message, since QVERIFY2 shows nothing of the values by
// itself.
QByteArray listed(const QList<int>& alphas)
{
    QStringList words;
    for (const int alpha : alphas)
        words << QString::number(alpha);
    return words.join(QLatin1Char(' ')).toUtf8();
}

// Counts its own paints, as a marker for when the window has processed its pending repaints.
class Sentinel : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

class TestRoleBadge : public QObject
{
    Q_OBJECT
private slots:
    // The wave needs a theme with animation, so each row starts under "mqt"; rows that need
    // another theme apply it themselves.
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void new_badge_is_blank()
    {
        RoleBadge badge;
        QCOMPARE(badge.size(), QSize(46, 46));
        QCOMPARE(badge.toolTip(), QString());
        QVERIFY(!badge.role());
        const QImage image = painted(badge);
        // Goes through all the pixels: without a role there must be neither a figure nor a
        // background.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }

    void tooltip_names_the_role_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<QString>("tip");
        QTest::newRow("source") << SOURCE << QStringLiteral("Source — this board sends audio");
        QTest::newRow("listener") << LISTENER << QStringLiteral("Sink — this board receives audio");
        // A role word other than the two known ones gets no tooltip, though the badge still paints
        // a figure for it.
        QTest::newRow("other word") << Role(QStringLiteral("relay")) << QString();
        QTest::newRow("none") << Role() << QString();
    }
    void tooltip_names_the_role()
    {
        QFETCH(Role, role);
        QFETCH(QString, tip);
        RoleBadge badge;
        // Shows a role with a tooltip first, so that an empty result proves the old text was
        // removed and not just never set.
        badge.show_role(SOURCE, false, true);
        badge.show_role(role, false, true);
        QCOMPARE(badge.toolTip(), tip);
    }

    // Times well inside the frames that begin at each sixth of the cycle: every arc in turn at
    // full brightness as the peak passes it, and a seamless loop into the cycles after.
    void wave_brightens_the_arcs_in_turn_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<QList<int>>("expected");
        // The lists run from the inner arc to the outer. Between two peaks the neighbouring arcs
        // share the light at about (90 + 255) / 2 = 172; at time 0 these are the outer and the
        // inner arc, which closes the loop.
        QTest::newRow("0") << 0 << QList<int>{172, 90, 172};
        // A sixth of 2000 ms is about 333, so 340 lies just inside the frame that starts there;
        // the other rows are chosen likewise.
        QTest::newRow("1/6, inner peak") << 340 << QList<int>{255, 90, 90};
        QTest::newRow("1/3") << 700 << QList<int>{172, 172, 90};
        QTest::newRow("1/2, middle peak") << 1050 << QList<int>{90, 255, 90};
        QTest::newRow("2/3") << 1350 << QList<int>{90, 172, 172};
        QTest::newRow("5/6, outer peak") << 1700 << QList<int>{90, 90, 255};
        QTest::newRow("next cycle") << 2040 << QList<int>{172, 90, 172};
        QTest::newRow("next cycle, inner peak") << 2340 << QList<int>{255, 90, 90};
        // 9050 is four cycles of 2000 ms and 1050, so it has to match the row for the middle peak.
        QTest::newRow("fifth cycle, middle peak") << 9050 << QList<int>{90, 255, 90};
    }
    void wave_brightens_the_arcs_in_turn()
    {
        QFETCH(int, time);
        QFETCH(QList<int>, expected);
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        QTimeLine* wave = wave_of(badge);
        QVERIFY(wave);
        QCOMPARE(wave->duration(), 2000);
        // Zero means endless for a QTimeLine, unlike a QAbstractAnimation, where it is -1.
        QCOMPARE(wave->loopCount(), 0);  // endless
        wave->setCurrentTime(1900);  // another phase first, so that `time` is a change
        wave->setCurrentTime(time);
        const QList<int> got = painted_arc_alphas(badge);
        QVERIFY2(close_to(got, expected), listed(got));
    }

    // The picture moves in whole frames: a time anywhere in a frame, in any cycle, paints the
    // same picture, so that a running wave draws each of its few pictures only once.
    void every_cycle_paints_the_same_pictures()
    {
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        QTimeLine* wave = wave_of(badge);
        QVERIFY(wave);
        using ostravel::roleart::WAVE_FRAMES;
        using ostravel::roleart::WAVE_MS;
        QSet<QByteArray> pictures;
        for (int frame = 0; frame < WAVE_FRAMES; ++frame) {
            // Rounds up, because a frame may begin between two milliseconds: with 2000 ms in 12
            // frames, frame 1 would begin at 166.7 and its first whole millisecond would be 167.
            const int start = (frame * WAVE_MS + WAVE_FRAMES - 1) / WAVE_FRAMES;  // its first millisecond
            wave->setCurrentTime(start + 1);
            const QImage early = painted(badge);
            // The same frame three cycles later and further in. The offset of 100 ms holds only
            // while a frame lasts longer than that, so raising WAVE_FRAMES far enough breaks this
            // test.
            wave->setCurrentTime(3 * WAVE_MS + start + 100);
            QCOMPARE(painted(badge), early);
            // Copies the pixel data, so the entry stays valid after the image is gone; equal
            // pictures collapse into one entry.
            pictures.insert(QByteArray(reinterpret_cast<const char*>(early.constBits()), early.sizeInBytes()));
        }
        // Each frame a picture of its own: the wave moves on at every frame.
        QCOMPARE(pictures.size(), WAVE_FRAMES);
    }

    void still_arcs_are_at_230_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QList<int>>("expected");
        // Arcs depend on the live flag alone; the connection and the theme decide whether they
        // move.
        QTest::newRow("not live: no arcs") << "mqt" << false << true << QList<int>{0, 0, 0};
        QTest::newRow("not connected") << "mqt" << true << false << QList<int>{230, 230, 230};
        QTest::newRow("theme without animation") << "native" << true << true
                                                 << QList<int>{230, 230, 230};
    }
    void still_arcs_are_at_230()
    {
        QFETCH(QString, theme);
        QFETCH(bool, live);
        QFETCH(bool, connected);
        QFETCH(QList<int>, expected);
        // The local variable does not hide the namespace here: a name before "::" is looked up
        // among namespaces and types only.
        theme::apply(theme);
        RoleBadge badge;
        badge.show_role(SOURCE, live, connected);
        QVERIFY(!wave_of(badge));
        // Compared exactly, with no tolerance, as still arcs are not the result of a brightness
        // calculation.
        QCOMPARE(painted_arc_alphas(badge), expected);
    }

    void repeated_calls_keep_the_wave_and_its_phase()
    {
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        QTimeLine* wave = wave_of(badge);
        // A phase other than the start, so that a restarted wave would show up as a different time
        // and picture.
        wave->setCurrentTime(1350);
        badge.show_role(SOURCE, true, true);
        badge.show_role(SOURCE, true, true);
        // Still wanted under another role word too: the same wave runs on.
        badge.show_role(LISTENER, true, true);
        QCOMPARE(badge.findChildren<QTimeLine*>().size(), 1);
        QCOMPARE(wave_of(badge), wave);
        QCOMPARE(wave->state(), QTimeLine::Running);
        // No event loop runs in between, so the timeline cannot move on by itself and the time has
        // to be exactly the one set.
        QCOMPARE(wave->currentTime(), 1350);
        // The alphas are read at the arcs of the source figure, which the listener figure does not
        // share.
        badge.show_role(SOURCE, true, true);  // back to the figure whose arcs are read
        QCOMPARE(wave_of(badge), wave);
        const QList<int> got = painted_arc_alphas(badge);
        QVERIFY2(close_to(got, {90, 172, 172}), listed(got));
    }

    void wave_stops_at_the_next_call_that_no_longer_wants_it()
    {
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        const QPointer<QTimeLine> wave = wave_of(badge);
        wave->setCurrentTime(1050);
        theme::apply(QStringLiteral("native"));
        QCOMPARE(wave->state(), QTimeLine::Running);  // the switch alone stops nothing
        QList<int> got = painted_arc_alphas(badge);
        QVERIFY2(close_to(got, {90, 255, 90}), listed(got));
        // The arguments are the same as in the first call, so the badge must look at the theme
        // again and not just compare arguments.
        badge.show_role(SOURCE, true, true);
        QCOMPARE(painted_arc_alphas(badge), (QList<int>{230, 230, 230}));
        // The arcs are still at once, while the old timeline may be deleted later by the event
        // loop.
        QTRY_VERIFY(!wave);
        // Wanted again: a new wave from the start of its cycle.
        theme::apply(QStringLiteral("mqt"));
        badge.show_role(SOURCE, true, true);
        QVERIFY(wave_of(badge));
        got = painted_arc_alphas(badge);
        // The alphas of time 0, not those of 1050 where the old wave stood.
        QVERIFY2(close_to(got, {172, 90, 172}), listed(got));
    }

    void paints_figure_and_arcs_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("colour");  // empty: nothing painted there
        QTest::addColumn<int>("alpha");
        const QPoint mast(23, 35);
        const QPoint source_arc(23, 10);    // the middle arc, straight above the tip
        const QPoint headband(23, 22);
        const QPoint listener_arc(23, 30);  // the outer arc, straight below its centre
        // Points are in the pixels of the 46 by 46 badge; each lies on one part of the drawing, so
        // that its colour belongs to that part alone.
        QTest::newRow("source mast") << "mqt" << SOURCE << false << true << mast << "#9aa1ab" << 255;
        // The lost connection dims the figure to 90 but not the arcs, which stay at 230 as the
        // next row shows.
        QTest::newRow("source mast offline") << "mqt" << SOURCE << true << false << mast << "#9aa1ab"
                                             << 90;
        QTest::newRow("source arc") << "mqt" << SOURCE << true << false << source_arc << "#35c76a"
                                    << 230;
        QTest::newRow("source not live, no arc") << "mqt" << SOURCE << false << true << source_arc
                                                 << "" << 0;
        // A theme that gives no state colour makes the arcs fall back to a fixed green.
        QTest::newRow("source arc without a state colour")
            << "native" << SOURCE << true << true << source_arc << "#2e9e4f" << 230;
        QTest::newRow("headband") << "mqt" << LISTENER << false << true << headband << "#9aa1ab"
                                  << 255;
        QTest::newRow("listener not live, no arc") << "mqt" << LISTENER << false << true
                                                   << listener_arc << "" << 0;
        QTest::newRow("listener arc") << "mqt" << LISTENER << true << false << listener_arc
                                      << "#4795ff" << 230;
        QTest::newRow("listener arc, light") << "mqt-light" << LISTENER << true << false
                                             << listener_arc << "#2a6fbf" << 230;
        // Any other role word gets the listener's figure, but its arcs take the state colour that
        // the source uses, #35c76a, and not the listener's blue.
        QTest::newRow("other word: headphones") << "mqt" << Role(QStringLiteral("relay")) << false
                                                << true << headband << "#9aa1ab" << 255;
        QTest::newRow("other word: state colour arcs")
            << "mqt" << Role(QStringLiteral("relay")) << true << false << listener_arc << "#35c76a"
            << 230;
        // No role paints nothing, even when live and connected.
        QTest::newRow("no role") << "mqt" << Role() << true << true << mast << "" << 0;
    }
    void paints_figure_and_arcs()
    {
        QFETCH(QString, theme);
        QFETCH(Role, role);
        QFETCH(bool, live);
        QFETCH(bool, connected);
        QFETCH(QPoint, point);
        QFETCH(QString, colour);
        QFETCH(int, alpha);
        theme::apply(theme);
        RoleBadge badge;
        // Paints the mast first, so that the row without a role proves it is cleared again.
        badge.show_role(SOURCE, false, true);
        badge.show_role(role, live, connected);
        const QColor got = painted(badge).pixelColor(point);
        QCOMPARE(got.alpha(), alpha);
        // A fully transparent pixel has no colour worth comparing; its alpha has already been
        // checked.
        if (colour.isEmpty())
            return;
        const QColor expected(colour);
        QVERIFY2(std::abs(got.red() - expected.red()) <= 3 &&
                     std::abs(got.green() - expected.green()) <= 3 &&
                     std::abs(got.blue() - expected.blue()) <= 3,
                 qPrintable(got.name() + " != " + expected.name()));
    }

    void repaints_only_on_a_change()
    {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* badge = new ostravel::test::CountedBadge;
        auto* sentinel = new Sentinel;
        // A bare QWidget has no size hint, so without a fixed size it could end up with no area
        // and never be painted.
        sentinel->setFixedSize(20, 20);
        row->addWidget(badge);
        row->addWidget(sentinel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for the first paints, so that they are not counted as answers to the calls below.
        QTRY_VERIFY(badge->paints > 0 && sentinel->paints > 0);

        int before = badge->paints;
        badge->show_role(SOURCE, false, true);
        QTRY_VERIFY(badge->paints > before);
        before = badge->paints;
        // Noted before the repeated call, so that the wait below is for a paint that comes after
        // it.
        const int sentinel_before = sentinel->paints;
        badge->show_role(SOURCE, false, true);
        QCOMPARE(badge->toolTip(), QStringLiteral("Source — this board sends audio"));
        // Any repaint the call had asked for would come no later than the sentinel's.
        sentinel->update();
        QTRY_VERIFY(sentinel->paints > sentinel_before);
        QCOMPARE(badge->paints, before);
        // Only the connection changes here; the figure goes from 255 to 90, so this call has to
        // repaint.
        badge->show_role(SOURCE, false, false);
        QTRY_VERIFY(badge->paints > before);
    }
};

QTEST_MAIN(TestRoleBadge)
#include "tst_role_badge.moc"
