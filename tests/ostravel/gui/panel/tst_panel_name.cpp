// The board's own name in the device box, following the polled name without overwriting what
// the user typed, with Apply offered only for an acceptable, changed name; and the rule by which
// the panel loads a polled value into one of its own edit fields.

#include "ostravel/gui/panel/board_panel.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using Text = std::optional<QString>;

Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(ostravel::Reading)

namespace {

const QString APPLY_TIP = "Write this name to the board";
const QString UNCHANGED = "That is already the board's name";

}  // namespace

class TestPanelName : public QObject
{
    Q_OBJECT
private slots:
    // The field as the user left it, then the first refresh with the board's name reading.
    void one_refresh_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<Text>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("field_tip");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("apply_tip");

        const Text none;
        const QString board_tip = "The board's own name, kept on the board";
        const QString not_recognised = QString::fromUtf8("\u26a0 the board's answer was not recognised");
        QTest::newRow("the first name read fills an empty field")
            << "" << test::value("Stage") << none << "Stage" << "Board name" << board_tip << false << UNCHANGED;
        QTest::newRow("a name of the user's own stays") << "Front" << test::value("Stage") << none << "Front"
                                                        << "Board name" << board_tip << true << APPLY_TIP;
        QTest::newRow("a double quote") << "a\"b" << test::value("Stage") << none << "a\"b" << "Board name" << board_tip
                                        << false << "Unavailable: the name cannot contain a double quote";
        QTest::newRow("an accented letter") << QString::fromUtf8("Sc\u00e8ne") << test::value("Stage") << none
                                            << QString::fromUtf8("Sc\u00e8ne") << "Board name" << board_tip << false
                                            << QString::fromUtf8("Unavailable: the name must be plain ASCII \u2014 the board takes no accented or non-Latin characters");
        QTest::newRow("32 bytes") << QString(32, 'n') << test::value("Stage") << none << QString(32, 'n')
                                  << "Board name" << board_tip << false
                                  << "Unavailable: the board name must be at most 31 characters";
        QTest::newRow("a read that timed out") << "" << test::timed_out(2) << none << ""
                                               << QString::fromUtf8("\u26a0 name not read: the board did not answer")
                                               << QString::fromUtf8("\u26a0 last read failed: the board did not answer")
                                               << true << APPLY_TIP;
        QTest::newRow("an answer not understood") << "Stage" << test::unrecognised("Stage") << none << "Stage"
                                                  << not_recognised << not_recognised << true << APPLY_TIP;
        QTest::newRow("an operation running") << "" << test::value("Stage") << Text("Save is already running on this board")
                                              << "Stage" << "Board name" << board_tip << false
                                              << "Unavailable: Save is already running on this board";
        QTest::newRow("markup as the board's name shows as typed")
            << "" << test::value("<b>x</b>") << none << "<b>x</b>" << "Board name" << board_tip << false << UNCHANGED;
    }
    void one_refresh()
    {
        QFETCH(QString, typed);
        QFETCH(Reading, reading);
        QFETCH(Text, refusal);
        QFETCH(QString, shown);
        QFETCH(QString, placeholder);
        QFETCH(QString, field_tip);
        QFETCH(bool, apply);
        QFETCH(QString, apply_tip);

        BoardPanel panel("SER1");
        Board board;
        panel.board_name_field()->setText(typed);
        board.status->device_name = reading;
        board.runner.refused = refusal;
        board.refresh(panel);

        QLineEdit* field = panel.board_name_field();
        QCOMPARE(field->text(), shown);
        QCOMPARE(field->placeholderText(), placeholder);
        QCOMPARE(field->toolTip(), field_tip);
        QCOMPARE(field->isEnabled(), !refusal);
        QCOMPARE(panel.board_name_button()->isEnabled(), apply);
        QCOMPARE(panel.board_name_button()->toolTip(), apply_tip);
    }

    void the_field_waits_while_it_has_the_focus()
    {
        BoardPanel panel("SER1");
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QLineEdit* field = panel.board_name_field();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        Board board;
        board.status->device_name = test::value("Stage");
        board.refresh(panel);
        QCOMPARE(field->text(), QString());
        QVERIFY(panel.board_name_button()->isEnabled());  // an empty name is acceptable, and not the board's
        QCOMPARE(panel.board_name_button()->toolTip(), APPLY_TIP);

        panel.board_name_button()->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        board.refresh(panel);
        QCOMPARE(field->text(), QString("Stage"));
    }

    // The user's text, the board's name and what the field last took from the board.
    void the_field_follows_the_board_and_keeps_the_users_text()
    {
        BoardPanel panel("SER1");
        Board board;
        board.status->device_name = test::value("Stage");
        board.refresh(panel);
        QLineEdit* field = panel.board_name_field();

        // The board renames itself: a field still showing the old name takes the new one.
        board.status->device_name = test::value("Stage 2");
        board.refresh(panel);
        QCOMPARE(field->text(), QString("Stage 2"));

        // The user types a name; the board keeps its own; the user's text stays.
        field->setText("Front");
        board.refresh(panel);
        QCOMPARE(field->text(), QString("Front"));

        // The write landed: the board reports the typed name, which becomes the remembered one.
        board.status->device_name = test::value("Front");
        board.refresh(panel);
        QCOMPARE(panel.board_name_button()->toolTip(), UNCHANGED);
        board.status->device_name = test::value("Back");
        board.refresh(panel);
        QCOMPARE(field->text(), QString("Back"));

        // Typing the board's name with blanks around it counts as unchanged.
        field->setText("  Back ");
        board.refresh(panel);
        QVERIFY(!panel.board_name_button()->isEnabled());
    }

    void return_raises_the_name_whatever_apply_says()
    {
        BoardPanel panel("SER1");
        Board board;
        board.status->device_name = test::value("Stage");
        board.refresh(panel);
        panel.board_name_field()->setText("  a\"b ");
        board.refresh(panel);
        QVERIFY(!panel.board_name_button()->isEnabled());
        QSignalSpy requested(&panel, &BoardPanel::board_name_requested);
        QTest::keyClick(panel.board_name_field(), Qt::Key_Return);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0), (QVariantList{"SER1", "a\"b"}));
    }

    // The panel's fields take a polled value by the load rule: the board's value, unless the
    // user changed the field since the board last reported that very value.
    void the_load_rule_data()
    {
        QTest::addColumn<Text>("first");  // loaded on an earlier refresh, before the user's edit
        QTest::addColumn<QString>("edit");
        QTest::addColumn<Text>("value");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Text>("then");  // shown after the next offer of `value`, neither busy nor locked

        const Text none;
        QTest::newRow("the first value loads") << none << "" << Text("Hall") << false << false << "Hall" << Text("Hall");
        QTest::newRow("an edit survives the same value") << Text("Hall") << "Foyer" << Text("Hall") << false << false
                                                         << "Foyer" << Text("Foyer");
        QTest::newRow("a new value replaces the edit") << Text("Hall") << "Foyer" << Text("Stage") << false << false
                                                       << "Stage" << Text("Stage");
        QTest::newRow("busy: the new value waits") << Text("Hall") << "Foyer" << Text("Stage") << true << false
                                                   << "Foyer" << Text("Stage");
        QTest::newRow("locked: the board's value comes back") << Text("Hall") << "Foyer" << Text("Hall") << false
                                                              << true << "Hall" << Text("Hall");
        QTest::newRow("nothing never clears") << Text("Hall") << "Foyer" << none << false << false << "Foyer"
                                              << Text("Foyer");
    }
    void the_load_rule()
    {
        QFETCH(Text, first);
        QFETCH(QString, edit);
        QFETCH(Text, value);
        QFETCH(bool, busy);
        QFETCH(bool, locked);
        QFETCH(QString, shown);
        QFETCH(Text, then);

        BoardPanel panel("SER1");
        QLineEdit* field = panel.broadcast_name_field();
        int writes = 0;
        const auto offer = [&](const Text& polled, bool is_busy, bool is_locked) {
            panel._load<QString>("name", polled, field->text().trimmed(),
                                 [&](const QString& text) {
                                     ++writes;
                                     field->setText(text);
                                 },
                                 is_busy, is_locked);
        };
        if (first)
            offer(first, false, false);
        field->setText(edit);
        writes = 0;
        offer(value, busy, locked);
        QCOMPARE(field->text(), shown);
        QCOMPARE(writes, shown != edit ? 1 : 0);
        offer(value, false, false);
        QCOMPARE(field->text(), then.value_or(QString()));
    }
};

QTEST_MAIN(TestPanelName)
#include "tst_panel_name.moc"
