// The panel of a board waiting in DFU mode, where only its bootloader runs and nothing is read
// from it: with Advanced settings on and both settings forms in it, no line, field, selector or
// tooltip says "Reading…". What the board never gave shows as a value nothing will bring (a dash
// in a line, whichever of the status line's readings it lacks, an empty placeholder in a field),
// from the panel's first redraw on; what it gave before stays; once it is back and connected,
// the unread fields say "Reading…" again. Shots of it on both themes are looked at by eye.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;

namespace {

const QString READING = QString::fromUtf8("Reading\u2026");

// Every text the panel shows that says "Reading…", with what shows it: the texts of labels and
// buttons, a field's text or its placeholder while empty, a selector's current entry or its
// placeholder while none is current, and every tooltip. Hidden widgets show nothing.
QStringList readings_shown(const BoardPanel& panel)
{
    QStringList found;
    const auto check = [&](const QWidget* widget, const char* what, const QString& text) {
        if (text.contains(READING))
            found << QStringLiteral("%1 %2 %3: %4")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                              QString::fromLatin1(what), text);
    };
    for (const QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            check(widget, "text", label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            check(widget, "text", button->text());
        if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            check(widget, "text", field->text());
            if (field->text().isEmpty())
                check(widget, "placeholder", field->placeholderText());
        }
        if (const auto* selector = qobject_cast<const QComboBox*>(widget)) {
            check(widget, "entry", selector->currentText());
            if (selector->currentIndex() < 0)
                check(widget, "placeholder", selector->placeholderText());
        }
        check(widget, "tooltip", widget->toolTip());
    }
    return found;
}

// Whether the widget paints nothing where a text would begin: one colour over the first letters
// width of "Reading…", across the middle of its height.
bool paints_no_text(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int left = int(6 * ratio);
    const int right = left + int(0.8 * widget->fontMetrics().horizontalAdvance(READING) * ratio);
    const QColor first = image.pixelColor(left, image.height() / 2);
    for (int y = image.height() * 35 / 100; y < image.height() * 65 / 100; ++y) {
        for (int x = left; x < right && x < image.width(); ++x) {
            if (image.pixelColor(x, y) != first)
                return false;
        }
    }
    return true;
}

// A panel with both settings forms in it, as the window gives every panel.
struct FormedPanel
{
    BoardPanel panel{QStringLiteral("SER1")};
    forms::ConfigDialog* source = new forms::ConfigDialog(QStringLiteral("SER1"));
    forms::ListenerForm* sink = new forms::ListenerForm(QStringLiteral("SER1"));

    FormedPanel()
    {
        panel.attach_settings(source);
        panel.attach_listener_settings(sink);
    }
};

// The board as the test row has it: no status yet, a status never answered, or one whose every
// settings read was refused or went unanswered before the board went into DFU mode (its two
// subgroups were read, so both subgroups' fields are offered).
Board in_dfu_mode(const QString& role, const QString& status)
{
    Board board;
    board.record->state = BoardState::InDfuMode;
    board.runner.refused = QStringLiteral("the board is in DFU mode");  // as the runner says of it
    if (role == "sink")
        board.listening = QString::fromUtf8(UNJOINED);
    board.with_status = status != "none";
    if (status == "refused") {
        BoardStatus& s = *board.status;
        s.usb_id = test::timed_out(1);
        s.identifier = test::failed(Reading());
        s.preset = test::failed(Reading());
        s.subgroups = test::value("2");
        s.subgroup_count = 2;
        for (int subgroup : {0, 1}) {
            s.streams[subgroup].lang = test::failed(Reading());
            s.streams[subgroup].name = test::timed_out(2);
        }
        s.sink_location = test::failed(Reading());
        s.sink_language = test::timed_out(1);
    }
    return board;
}

// What a Source and a Sink show, read before the board went into DFU mode: everything but the
// selected input and the Sink's state.
void read_before(BoardStatus& s)
{
    test::split_read_through(s);
    s.inputs = test::value("USB, I2S");
    s.usb_id = test::value("1915:530A");
    s.usb_ids = UsbIds{0x1915, 0x530A};
    test::listener_read(s);
    s.sink_location = test::value("1");
    s.sink_location_value = 1;
}

// Takes back one reading of the status line, as if the board had not given it yet.
void take_back(BoardStatus& s, const QString& reading)
{
    if (reading == "broadcast") {
        s.broadcast = Reading();
        s.broadcast_number.reset();
    } else if (reading == "name") {
        s.name = Reading();
    } else if (reading == "inputs") {
        s.inputs = Reading();
    } else if (reading == "subgroup") {
        s.streams.erase(1);
    } else if (reading == "language") {
        s.streams[1].lang = Reading();
    } else if (reading == "side") {
        s.streams[1].channel = Reading();
        s.streams[1].channel_value.reset();
    } else if (reading == "name on air") {
        s.broadcast = test::value("STREAMING");
        s.broadcast_number = STREAMING_NUMBER;
        s.name = Reading();
    } else {
        QFAIL(qPrintable("no such reading: " + reading));
    }
}

}  // namespace

class TestPanelDfu : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void nothing_says_reading_in_dfu_mode_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("usb_id");  // the USB ID line in DFU mode
        const QString dash = QString::fromUtf8("\u2014");
        const QString unanswered = dash + QString::fromUtf8("  \u26a0 last read failed: the board did not answer");
        for (const char* role : {"source", "sink"}) {
            QTest::addRow("%s, no status yet", role) << role << "none" << "";
            QTest::addRow("%s, never answered", role) << role << "fresh" << dash;
            QTest::addRow("%s, refused before", role) << role << "refused" << unanswered;
        }
    }
    void nothing_says_reading_in_dfu_mode()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, usb_id);
        FormedPanel formed;
        BoardPanel& panel = formed.panel;
        forms::ConfigDialog* source = formed.source;
        forms::ListenerForm* sink = formed.sink;
        Board board = in_dfu_mode(role, status);
        // The first redraw already knows the board is in DFU mode; a later one keeps it so.
        for (int redraw = 1; redraw <= 2; ++redraw) {
            board.refresh(panel);
            const QStringList shown = readings_shown(panel);
            const QString seen = QStringLiteral("redraw %1:\n").arg(redraw) + shown.join(QLatin1Char('\n'));
            QVERIFY2(shown.isEmpty(), qPrintable(seen));
            QCOMPARE(panel.usb_id_text(), usb_id);
        }
        if (role == "source") {
            QVERIFY(source->isVisibleTo(&panel) && source->advanced_rows_visible());
            QComboBox* quality = source->preset_selector();
            QCOMPARE(quality->currentText(), QString());
            QCOMPARE(quality->placeholderText().trimmed(), QString());
            QCOMPARE(source->identifier_field()->placeholderText(), QString());
            for (int subgroup : source->offered_languages()) {
                QCOMPARE(source->language_field(subgroup)->placeholderText(), QString());
                QCOMPARE(source->name_field(subgroup)->placeholderText(), QString());
            }
            QCOMPARE(source->offered_languages().size(), status == "refused" ? size_t(2) : size_t(0));
        } else {
            QVERIFY(sink->isVisibleTo(&panel));
            QCOMPARE(sink->side_selector()->currentText(), QString());
            QCOMPARE(sink->side_selector()->placeholderText().trimmed(), QString());
            QCOMPARE(sink->language_field()->placeholderText(), QString());
        }

        // Back from DFU mode and connected, the board is read again: its unread fields say so.
        board.record->state = BoardState::Connected;
        board.runner.refused.reset();
        board.refresh(panel);
        if (role == "source") {
            QVERIFY(source->preset_selector()->placeholderText().startsWith(READING));
            QVERIFY(source->identifier_field()->placeholderText().startsWith(READING));
        } else {
            QVERIFY(sink->side_selector()->placeholderText().startsWith(READING));
            QVERIFY(sink->language_field()->placeholderText().startsWith(READING));
        }
        QVERIFY(!readings_shown(panel).isEmpty());
    }

    // What the board gave before it went into DFU mode stays as it was shown; the status line
    // shows a dash for what it had not given yet (the selected input, the Sink's state).
    void what_it_gave_before_stays_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("line");
        const QString dash = QString::fromUtf8("\u2014");
        const QString dot = QString::fromUtf8("   \u00b7   ");
        QTest::newRow("source") << "source"
                                << "Broadcast: IDLE" + dot + "Name: Hall" + dot + "Streams: eng L \u00b7 deu R" + dot +
                                       "Input: " + dash + dot + "Available: USB, I2S";
        QTest::newRow("sink") << "sink"
                              << "Sink: Not joined to a broadcast" + dot + "Board: " + dash + dot + "Output: " + dash +
                                     dot + "Available: USB, I2S";
    }
    void what_it_gave_before_stays()
    {
        QFETCH(QString, role);
        QFETCH(QString, line);
        FormedPanel formed;
        BoardPanel& panel = formed.panel;
        forms::ConfigDialog* source = formed.source;
        forms::ListenerForm* sink = formed.sink;
        Board board = in_dfu_mode(role, "fresh");
        read_before(*board.status);
        board.refresh(panel);

        const QStringList shown = readings_shown(panel);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(panel.usb_id_text(), QString("1915:530A"));
        QCOMPARE(panel.status_text(), line);
        if (role == "source") {
            QCOMPARE(source->preset_selector()->currentText(), QString("48 kHz, high reliability"));
            QCOMPARE(source->identifier_field()->text(), QString("00BEEF"));
            QCOMPARE(source->language_field(0)->text(), QString("eng"));
            QCOMPARE(source->name_field(1)->text(), QString("Zweit"));
        } else {
            QCOMPARE(sink->side_selector()->currentText(), QString("Left"));
            QCOMPARE(sink->language_field()->text(), QString("eng"));
        }
    }

    // A status line read only in part shows a dash for whichever reading the board had not
    // given, and "Reading…" nowhere.
    void a_line_read_in_part_shows_a_dash_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("unread");  // besides the selected input and the Sink's state
        QTest::addColumn<QString>("line");
        const QString dash = QString::fromUtf8("\u2014");
        const QString dot = QString::fromUtf8("   \u00b7   ");
        const auto source = [&](const QString& broadcast, const QString& name, const QString& streams,
                                const QString& inputs) {
            return "Broadcast: " + broadcast + dot + "Name: " + name + dot + "Streams: " + streams + dot + "Input: " +
                   dash + dot + "Available: " + inputs;
        };
        const QString first = QString::fromUtf8("eng L \u00b7 ");
        const QString sides = first + "deu R";
        const QString inputs = QStringLiteral("USB, I2S");
        QTest::newRow("source, broadcast state") << "source" << "broadcast" << source(dash, "Hall", sides, inputs);
        QTest::newRow("source, name") << "source" << "name" << source("IDLE", dash, sides, inputs);
        QTest::newRow("source, inputs available") << "source" << "inputs" << source("IDLE", "Hall", sides, dash);
        QTest::newRow("source, split, second subgroup")
            << "source" << "subgroup" << source("IDLE", "Hall", first + dash, inputs);
        QTest::newRow("source, split, second language")
            << "source" << "language" << source("IDLE", "Hall", first + dash + " R", inputs);
        QTest::newRow("source, split, second side")
            << "source" << "side" << source("IDLE", "Hall", first + "deu " + dash, inputs);
        const QString sink = "Sink: Not joined to a broadcast" + dot + "Board: " + dash;
        QTest::newRow("sink, inputs available")
            << "sink" << "inputs" << sink + dot + "Output: " + dash + dot + "Available: " + dash;
        QTest::newRow("sink, name of its own broadcast on air")
            << "sink" << "name on air"
            << sink + dot + "Broadcast: STREAMING" + dot + "Name: " + dash + dot + "Output: " + dash + dot +
                   "Available: " + inputs;
    }
    void a_line_read_in_part_shows_a_dash()
    {
        QFETCH(QString, role);
        QFETCH(QString, unread);
        QFETCH(QString, line);
        FormedPanel formed;
        Board board = in_dfu_mode(role, "fresh");
        read_before(*board.status);
        take_back(*board.status, unread);
        board.refresh(formed.panel);

        const QStringList shown = readings_shown(formed.panel);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(formed.panel.status_text(), line);
    }

    // The panel as a user sees it on the program's dark and light themes: the role's unread
    // selector and field paint no text at all, where those of a connected board paint "Reading…".
    // Looked at by eye (OSTRAVEL_SCREENSHOTS names a folder to save the shots in).
    void painted_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("theme");
        for (const char* role : {"source", "sink"}) {
            QTest::addRow("%s, dark", role) << role << "mqt";
            QTest::addRow("%s, light", role) << role << "mqt-light";
        }
    }
    void painted()
    {
        QFETCH(QString, role);
        QFETCH(QString, theme);
        theme::apply(theme);
        const QSize size = panel::widest_panel_size();
        FormedPanel formed;
        BoardPanel& panel = formed.panel;
        forms::ConfigDialog* source = formed.source;
        forms::ListenerForm* sink = formed.sink;
        Board board = in_dfu_mode(role, "fresh");
        board.status->device_name = test::value("Stage left");
        board.refresh(panel);
        panel.resize(size);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        board.refresh(panel);
        const QImage image = panel.grab().toImage();
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/dfu-" + role + "-" + theme + ".png");
        QCOMPARE(image.size() / image.devicePixelRatio(), size);
        QCOMPARE(panel.state_text(), QString("DFU mode"));

        const QList<QWidget*> unread = role == "source"
                                           ? QList<QWidget*>{source->preset_selector(), source->identifier_field()}
                                           : QList<QWidget*>{sink->side_selector(), sink->language_field()};
        for (QWidget* widget : unread) {
            QVERIFY(widget->isVisible());
            QVERIFY2(paints_no_text(widget), qPrintable(widget->objectName()));
        }
        board.record->state = BoardState::Connected;
        board.runner.refused.reset();
        board.refresh(panel);
        for (QWidget* widget : unread)
            QVERIFY2(!paints_no_text(widget), qPrintable(widget->objectName()));
    }
};

QTEST_MAIN(TestPanelDfu)
#include "tst_panel_dfu.moc"
