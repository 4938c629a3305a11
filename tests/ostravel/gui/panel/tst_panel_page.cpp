// The board panel's page: the facts wrap, the band kept for the theme's mark and the mark itself,
// the firmware-update brief, the widest size a panel needs, and the panel in each role as a user
// sees it.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/watermark.h"
#include "support/device_rows.h"
#include "support/status_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>

using ostravel::Broadcast;

namespace {

const QString KEY = QStringLiteral("A1B2C3");

// Makes a device under the same key the panels here are built with, as a Source unless `listener`
// is set.
BoardPanel::DevicePtr row(bool listener = false)
{
    ostravel::test::RowSpec spec;
    spec.key = KEY;
    spec.listener = listener;
    return ostravel::test::device_row(spec);
}

// Finds the first label whose text matches exactly, or null. The caller uses the result directly,
// so a reworded caption crashes the test instead of failing it.
QLabel* label_showing(const QWidget& root, const QString& text)
{
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

}  // namespace

class TestPanelPage : public QObject
{
    Q_OBJECT
private slots:
    // The theme is shared by the whole application. Resetting it here, after every row, also
    // covers a row that failed and returned early.
    void cleanup() { ostravel::theme::apply(QStringLiteral("native")); }

    void the_facts_wrap_when_narrow()
    {
        BoardPanel panel(KEY);
        panel.resize(1600, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The wrap follows the resize through the layout, so it is polled for, not read at once.
        QTRY_VERIFY(!panel.facts_wrapped());
        auto fact_grids = panel.findChildren<QGridLayout*>();
        QCOMPARE(fact_grids.size(), 2);
        const int caption_width = fact_grids[0]->columnMinimumWidth(0);
        QVERIFY(caption_width >= label_showing(panel, "Bluetooth device name:")->sizeHint().width());
        // Side by side, the second block needs no alignment with the first, so its caption column
        // has no minimum width.
        QCOMPARE(fact_grids[1]->columnMinimumWidth(0), 0);

        panel.resize(700, 900);
        QTRY_VERIFY(panel.facts_wrapped());
        // Stacked, the second block borrows the first one's caption width, which is what lines up
        // the values checked next.
        QCOMPARE(fact_grids[1]->columnMinimumWidth(0), caption_width);
        // Stacked, both blocks' values start at the same x.
        QWidget* chip = panel.findChild<QWidget*>("statusChip");
        // Positions are mapped to the panel because a widget's own x counts from its parent, and
        // the two may have different parents.
        QTRY_COMPARE(chip->mapTo(&panel, QPoint()).x(), panel.board_name_field()->mapTo(&panel, QPoint()).x());

        panel.resize(1600, 700);
        QTRY_VERIFY(!panel.facts_wrapped());
        // Widening again must also drop the borrowed width, or the second block would keep a
        // needlessly wide caption column.
        QCOMPARE(fact_grids[1]->columnMinimumWidth(0), 0);
    }

    void the_marks_band_follows_the_theme()
    {
        ostravel::theme::apply("mqt");
        BoardPanel panel(KEY);
        // No device has been given to the panel yet, so the band of 72 instead of 12 at the bottom
        // must already come from its construction.
        QCOMPARE(panel.layout()->contentsMargins(), QMargins(12, 12, 12, 72));
        // The order crosses between native and a marked theme each time, so the same panel has to
        // gain the band and lose it again.
        for (const auto& [theme, bottom] : std::vector<std::pair<QString, int>>{{"native", 12}, {"mqt-light", 72},
                                                                                {"native", 12}, {"mqt", 72}}) {
            ostravel::theme::apply(theme);
            panel.update_from(row());
            QCOMPARE(panel.layout()->contentsMargins(), QMargins(12, 12, 12, bottom));
        }
        ostravel::theme::apply("native");
        // A panel built under the native theme starts without the band, the counterpart of the
        // first check above.
        BoardPanel plain(KEY);
        QCOMPARE(plain.layout()->contentsMargins(), QMargins(12, 12, 12, 12));
        QCOMPARE(panel.device_box()->layout()->contentsMargins(), QMargins(16, 12, 16, 14));
        QCOMPARE(panel.role_box()->layout()->contentsMargins(), QMargins(16, 12, 16, 14));
        QCOMPARE(panel.layout()->spacing(), 12);
    }

    void the_mark_is_painted_only_where_there_is_room_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("marked");
        QTest::newRow("mqt") << "mqt" << QSize(900, 800) << true;
        QTest::newRow("native") << "native" << QSize(900, 800) << false;
        QTest::newRow("mqt, too small") << "mqt" << QSize(74, 74) << false;
    }

    void the_mark_is_painted_only_where_there_is_room()
    {
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(bool, marked);
        ostravel::theme::apply(theme);
        BoardPanel panel(KEY);
        panel.setMinimumSize(0, 0);
        // Hiding the direct children takes their descendants along, so only the panel's own
        // painting is left in the corner that is examined.
        for (QWidget* child : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->hide();
        panel.setFixedSize(size);
        const QImage image = panel.grab().toImage();
        // The mark's corner against the panel's plain background just left of it.
        const int m = ostravel::watermark::MARGIN;
        const int side = ostravel::watermark::SIDE;
        // The square where the mark belongs, set in from the right and bottom edges by the margin.
        const QRect corner(size.width() - m - side, size.height() - m - side, side, side);
        const QColor background = image.pixelColor(corner.left() - 4, corner.center().y());
        bool differs = false;
        // One pixel unlike the background is enough to count as a mark, and both loops stop at the
        // first.
        for (int y = corner.top(); y <= corner.bottom() && !differs; ++y)
            for (int x = corner.left(); x <= corner.right() && !differs; ++x)
                differs = image.pixelColor(x, y) != background;
        QCOMPARE(differs, marked);
    }

    void the_update_brief_is_bounded()
    {
        BoardPanel panel(KEY);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The bound is the width of the widest expected brief in the label's own font, plus 4
        // pixels.
        const int bound = panel.update_brief_bound();
        QCOMPARE(bound, panel.findChild<QLabel*>("updateBrief")->fontMetrics().horizontalAdvance(
                            ostravel::panel::widest_update_brief()) + 4);

        // Two hundred extra letters carry the text far past the bound, so it must be elided.
        const QString brief = "writing the application core " + QString(200, 'x');
        // The last argument tells whether the update is going well: false gives the alert colour
        // checked below.
        panel._show_update_brief(brief, "Update failed: <b>board</b> said no", false);
        QCOMPARE(panel.update_brief_text(), brief);
        QVERIFY(panel.update_brief_drawn().endsWith(QString::fromUtf8("\u2026")));
        QVERIFY(panel.update_brief_drawn().size() < brief.size());
        QVERIFY(panel.update_brief_width() <= bound);
        QVERIFY(panel.update_brief_width() > 0);
        // The tooltip is rich text. Rendering it back to plain text must return the tags as typed;
        // had they not been escaped, they would be taken as markup and vanish from the result.
        QTextDocument shown;
        shown.setHtml(panel.update_brief_tooltip());
        QCOMPARE(shown.toPlainText(), QString("Update failed: <b>board</b> said no"));
        QCOMPARE(panel.findChild<QLabel*>("updateBrief")->styleSheet(),
                 "color: " + ostravel::theme::colour("alert") + ";");

        // An empty brief must take up no width at all, not merely show nothing.
        panel._show_update_brief("", "", true);
        QCOMPARE(panel.update_brief_text(), QString());
        QCOMPARE(panel.update_brief_width(), 0);
        QCOMPARE(panel.update_brief_drawn(), QString());
    }

    // The brief label is hidden, so unpolished, until the first brief, and the theme's sheet gives
    // it its font only then: the bound and the row must follow the font it is drawn in.
    void a_themed_brief_is_drawn_whole_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("mqt") << "mqt";
        QTest::newRow("native") << "native";
    }

    void a_themed_brief_is_drawn_whole()
    {
        QFETCH(QString, theme);
        ostravel::theme::apply(theme);
        BoardPanel panel(KEY);
        panel.resize(1400, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Progress widens the brief while it is shown: the row must follow.
        auto* label = panel.findChild<QLabel*>("updateBrief");
        // One digit shorter than the 23% brief that follows, so the label first settles at a width
        // too small for the second text.
        const QString narrow = QString::fromUtf8("writing the application core \u2014 4%");
        panel._show_update_brief(narrow, "whole", true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.update_brief_width() >= label->fontMetrics().horizontalAdvance(narrow), 5000);
        const QString brief = QString::fromUtf8("writing the application core \u2014 23%");
        panel._show_update_brief(brief, "whole", true);
        // Checked at once, before the row has had time to widen: the text must not be elided to
        // the old width.
        QCOMPARE(panel.update_brief_drawn(), brief);
        // Measured only now, when the label has been shown and has the theme's font; metrics taken
        // earlier could belong to another font.
        const int needed = label->fontMetrics().horizontalAdvance(brief);
        QCOMPARE(panel.update_brief_bound(), label->fontMetrics().horizontalAdvance(
                                                 ostravel::panel::widest_update_brief()) + 4);
        QTRY_VERIFY_WITH_TIMEOUT(panel.update_brief_width() >= needed, 5000);
    }

    void the_panels_widest_size()
    {
        const QSize first = ostravel::panel::widest_panel_size();
        // A second call must give the same size, so measuring leaves nothing behind that alters
        // the next result.
        const QSize second = ostravel::panel::widest_panel_size();
        QCOMPARE(first, second);
        // The probes go with the next pass of the event loop.
        const auto probes = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::count_if(windows.begin(), windows.end(),
                                 [](QWidget* w) { return qobject_cast<BoardPanel*>(w) != nullptr; });
        };
        // Counted before the event loop runs again. Finding some proves the count can see the
        // probes, so the zero awaited next means they were really deleted. No panel of the test's
        // own may be alive here, or zero would never be reached.
        QVERIFY(probes() > 0);
        QTRY_COMPARE(probes(), 0);

        // Both roles are tried with both settings forms attached, and neither may need more than
        // the common size in either direction.
        for (bool listener : {false, true}) {
            BoardPanel panel(KEY);
            panel.attach_settings(new ostravel::forms::ConfigDialog(KEY));
            panel.attach_listener_settings(new ostravel::forms::ListenerForm(KEY));
            panel.update_from(row(listener));
            const QSize own = panel.minimumSizeHint();
            QVERIFY2(own.width() <= first.width() && own.height() <= first.height(),
                     qPrintable(QString("%1x%2 in %3x%4").arg(own.width()).arg(own.height()).arg(first.width()).arg(first.height())));
        }
    }

    // The panel as a user sees it in each role, at the window's default size; looked at by eye.
    void screenshots_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<QString>("theme");
        QTest::newRow("source") << false << "mqt";
        QTest::newRow("sink") << true << "mqt-light";
    }

    void screenshots()
    {
        QFETCH(bool, listener);
        QFETCH(QString, theme);
        ostravel::theme::apply(theme);
        const QSize size = ostravel::panel::widest_panel_size();
        BoardPanel panel(KEY);
        auto* form = new ostravel::forms::ConfigDialog(KEY);
        panel.attach_settings(form);
        panel.attach_listener_settings(new ostravel::forms::ListenerForm(KEY));
        auto device = row(listener);
        auto status = std::make_shared<ostravel::BoardStatus>();
        ostravel::test::read_through(*status);
        // The row is handed out as const, so the cast is needed to give it a status. It is set
        // before `update_from`, so that the panel's first refresh already finds it.
        std::const_pointer_cast<ostravel::Device>(device)->status = status;
        panel.update_from(device);
        panel.input_selector()->addItem("USB audio", 0);
        panel.found_selector()->addItem("Hall <b>B</b>", QVariant::fromValue(Broadcast("Hall <b>B</b>", "00BEEF")));
        panel.resize(size);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QImage image = panel.grab().toImage();
        // Pictures are saved only when the variable names a directory; without it the checks below
        // still run.
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + (listener ? "/panel_sink.png" : "/panel_source.png"));
        // A grabbed image is measured in device pixels. Dividing by the ratio gives the widget's
        // size: at a ratio of 2, an image 2000 wide stands for 1000.
        QCOMPARE(image.size() / image.devicePixelRatio(), size);
        // Both boxes fit; the role box stands under the device box.
        QVERIFY(panel.role_box()->geometry().bottom() <= size.height());
        QVERIFY(panel.role_box()->geometry().top() > panel.device_box()->geometry().bottom());
        QVERIFY(!panel.facts_wrapped());
        // The Start button of the role carries the accent colour of the theme.
        QPushButton* start = listener ? panel.sink_start_button() : panel.start_button();
        const QImage button = start->grab().toImage();
        // Sampled 4 pixels in from the left edge at half height, to meet the button's fill and not
        // its caption.
        const QColor middle = button.pixelColor(4, button.height() / 2);
        const QRect box = panel.role_box()->geometry();
        // The card's colour is taken in the same way, just inside the role box's left edge. The
        // check is that the two samples differ, and a failure prints both.
        const QColor card = image.pixelColor(box.left() + 4, box.center().y());
        QVERIFY2(middle != card, qPrintable(middle.name() + " on " + card.name()));
    }
};

QTEST_MAIN(TestPanelPage)
#include "tst_panel_page.moc"
