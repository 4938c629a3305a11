#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/gui/theme/theme.h"
#include "support/counted_badge.h"
#include "support/metatypes.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QTimeLine>
#include <QtTest>

#include <cstdlib>
#include <optional>

namespace theme = ostravel::theme;

using Role = std::optional<QString>;

namespace {

const Role SOURCE = QStringLiteral("source");
const Role LISTENER = QStringLiteral("listener");

QTimeLine* wave_of(RoleBadge& badge)
{
    return badge.findChild<QTimeLine*>();
}

QList<int> alphas(const RoleBadge& badge)
{
    return {badge._wave_alpha(0), badge._wave_alpha(1), badge._wave_alpha(2)};
}

// The badge painted over nothing, so that every pixel shows its own alpha.
QImage painted(RoleBadge& badge)
{
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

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
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void new_badge_is_blank()
    {
        RoleBadge badge;
        QCOMPARE(badge.size(), QSize(46, 46));
        QCOMPARE(badge.toolTip(), QString());
        QVERIFY(!badge.role());
        const QImage image = painted(badge);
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
        QTest::newRow("other word") << Role(QStringLiteral("relay")) << QString();
        QTest::newRow("none") << Role() << QString();
    }
    void tooltip_names_the_role()
    {
        QFETCH(Role, role);
        QFETCH(QString, tip);
        RoleBadge badge;
        badge.show_role(SOURCE, false, true);
        badge.show_role(role, false, true);
        QCOMPARE(badge.toolTip(), tip);
    }

    void wave_brightens_the_arcs_in_turn_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("0.0") << 0 << QList<int>{172, 90, 172};
        QTest::newRow("0.1") << 200 << QList<int>{222, 90, 123};
        QTest::newRow("0.25") << 500 << QList<int>{213, 131, 90};
        QTest::newRow("0.5") << 1000 << QList<int>{90, 255, 90};
        QTest::newRow("0.75") << 1500 << QList<int>{90, 131, 213};
        QTest::newRow("0.9") << 1800 << QList<int>{123, 90, 222};
        QTest::newRow("next cycle") << 2000 << QList<int>{172, 90, 172};
        QTest::newRow("fifth cycle, 0.25") << 8500 << QList<int>{213, 131, 90};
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
        QCOMPARE(wave->loopCount(), 0);  // endless
        wave->setCurrentTime(700);  // another phase first, so that `time` is a change
        wave->setCurrentTime(time);
        QCOMPARE(alphas(badge), expected);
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
            const int start = (frame * WAVE_MS + WAVE_FRAMES - 1) / WAVE_FRAMES;  // its first millisecond
            wave->setCurrentTime(start + 1);
            const QImage early = painted(badge);
            wave->setCurrentTime(3 * WAVE_MS + start + 100);
            QCOMPARE(painted(badge), early);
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
        QTest::newRow("not live") << "mqt" << false << true;
        QTest::newRow("not connected") << "mqt" << true << false;
        QTest::newRow("theme without animation") << "native" << true << true;
    }
    void still_arcs_are_at_230()
    {
        QFETCH(QString, theme);
        QFETCH(bool, live);
        QFETCH(bool, connected);
        theme::apply(theme);
        RoleBadge badge;
        badge.show_role(SOURCE, live, connected);
        QVERIFY(!wave_of(badge));
        QCOMPARE(alphas(badge), (QList<int>{230, 230, 230}));
    }

    void repeated_calls_keep_the_wave_and_its_phase()
    {
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        QTimeLine* wave = wave_of(badge);
        wave->setCurrentTime(500);
        badge.show_role(SOURCE, true, true);
        badge.show_role(SOURCE, true, true);
        // Still wanted under another role word too: the same wave runs on.
        badge.show_role(LISTENER, true, true);
        QCOMPARE(badge.findChildren<QTimeLine*>().size(), 1);
        QCOMPARE(wave_of(badge), wave);
        QCOMPARE(wave->state(), QTimeLine::Running);
        QCOMPARE(wave->currentTime(), 500);
        QCOMPARE(alphas(badge), (QList<int>{213, 131, 90}));
    }

    void wave_stops_at_the_next_call_that_no_longer_wants_it()
    {
        RoleBadge badge;
        badge.show_role(SOURCE, true, true);
        const QPointer<QTimeLine> wave = wave_of(badge);
        wave->setCurrentTime(500);
        theme::apply(QStringLiteral("native"));
        QCOMPARE(wave->state(), QTimeLine::Running);  // the switch alone stops nothing
        QCOMPARE(alphas(badge), (QList<int>{213, 131, 90}));
        badge.show_role(SOURCE, true, true);
        QCOMPARE(alphas(badge), (QList<int>{230, 230, 230}));
        QTRY_VERIFY(!wave);
        // Wanted again: a new wave from the start of its cycle.
        theme::apply(QStringLiteral("mqt"));
        badge.show_role(SOURCE, true, true);
        QVERIFY(wave_of(badge));
        QCOMPARE(alphas(badge), (QList<int>{172, 90, 172}));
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
        QTest::newRow("source mast") << "mqt" << SOURCE << false << true << mast << "#9aa1ab" << 255;
        QTest::newRow("source mast offline") << "mqt" << SOURCE << true << false << mast << "#9aa1ab"
                                             << 90;
        QTest::newRow("source arc") << "mqt" << SOURCE << true << false << source_arc << "#35c76a"
                                    << 230;
        QTest::newRow("source not live, no arc") << "mqt" << SOURCE << false << true << source_arc
                                                 << "" << 0;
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
        QTest::newRow("other word: headphones") << "mqt" << Role(QStringLiteral("relay")) << false
                                                << true << headband << "#9aa1ab" << 255;
        QTest::newRow("other word: state colour arcs")
            << "mqt" << Role(QStringLiteral("relay")) << true << false << listener_arc << "#35c76a"
            << 230;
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
        badge.show_role(SOURCE, false, true);
        badge.show_role(role, live, connected);
        const QColor got = painted(badge).pixelColor(point);
        QCOMPARE(got.alpha(), alpha);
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
        sentinel->setFixedSize(20, 20);
        row->addWidget(badge);
        row->addWidget(sentinel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(badge->paints > 0 && sentinel->paints > 0);

        int before = badge->paints;
        badge->show_role(SOURCE, false, true);
        QTRY_VERIFY(badge->paints > before);
        before = badge->paints;
        const int sentinel_before = sentinel->paints;
        badge->show_role(SOURCE, false, true);
        QCOMPARE(badge->toolTip(), QStringLiteral("Source — this board sends audio"));
        // Any repaint the call had asked for would come no later than the sentinel's.
        sentinel->update();
        QTRY_VERIFY(sentinel->paints > sentinel_before);
        QCOMPARE(badge->paints, before);
        badge->show_role(SOURCE, false, false);
        QTRY_VERIFY(badge->paints > before);
    }
};

QTEST_MAIN(TestRoleBadge)
#include "tst_role_badge.moc"
