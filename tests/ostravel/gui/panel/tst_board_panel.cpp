// The board panel as built: its boxes, captions and initial state, the request each control
// raises, the rows of each role, the caption column and the attached forms, and the inspection
// answers. The page (wrap, mark, brief, widest size) is tst_panel_page.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "support/device_rows.h"
#include "support/panel_views.h"
#include "support/status_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using ostravel::Broadcast;
using ostravel::panel::RoleConfig;

namespace {

// The key every panel, settings form and device row in these tests is built with. The panel puts
// it first in a request's arguments, so the tests compare against this one value.
const QString KEY = QStringLiteral("A1B2C3");

// Matches the exact metatype and attempts no QVariant conversion, so a request that carried some
// other type gives nullptr and fails the caller's QVERIFY instead of being read as a T.
template <class T>
const T* held(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(value.constData()) : nullptr;
}

// Defaults describe a connected Source whose input is not known. `input` is the number of the
// board's current input, matched against the numbers in the status's device list: with 1 and {{0,
// "Mic"}, {1, "Line"}} the selector shows "Line".
BoardPanel::DevicePtr row(bool listener = false, ostravel::BoardState state = ostravel::BoardState::Connected,
                          std::optional<qint64> input = std::nullopt)
{
    ostravel::test::RowSpec spec;
    spec.key = KEY;
    spec.listener = listener;
    spec.state = state;
    spec.input = input;
    return ostravel::test::device_row(spec);
}

// Every request the panel raises, in order, by signal name with its arguments.
struct Requests
{
    // Spies record from the moment they are built, so a test creates this after its setup when it
    // wants the setup's own signals left out. Starting at methodOffset() covers the signals
    // BoardPanel itself declares and leaves out those inherited from Qt's classes.
    explicit Requests(BoardPanel& panel)
    {
        const QMetaObject* meta = panel.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Choosing by suffix means that a request signal added to the panel later is watched
            // without a change here, and an unexpected one then shows up in the tests that count
            // what was raised.
            if (method.methodType() == QMetaMethod::Signal && method.name().endsWith("_requested"))
                spies.emplace_back(new QSignalSpy(&panel, method));
        }
    }
    ~Requests() { qDeleteAll(spies); }

    // (signal name, arguments) of everything raised since the last call.
    std::vector<std::pair<QByteArray, QVariantList>> take()
    {
        // The result is grouped by signal, in the order the meta-object lists them; only repeats
        // of one signal keep the order they were raised in. The callers here expect one request or
        // none, so they do not depend on the order between different signals.
        std::vector<std::pair<QByteArray, QVariantList>> raised;
        for (QSignalSpy* spy : spies) {
            // A spy is itself a list with one argument list per emission. Its signal() is the full
            // signature, so cutting at the bracket turns "stop_requested(QString)" into
            // "stop_requested", the form the test tables use.
            for (const QVariantList& args : *spy)
                raised.emplace_back(spy->signal().left(spy->signal().indexOf('(')), args);
            // Emptying the spy is what lets a second take() in the same test see only what came
            // after the first.
            spy->clear();
        }
        return raised;
    }

    // Owned here and deleted in the destructor, since the spies are created without a parent.
    std::vector<QSignalSpy*> spies;
};

// A list row whose shown label differs from its edit text, as the found list's rows do.
class LabelledItem : public QStandardItem
{
public:
    LabelledItem(const QString& label, const QString& name) : _label(label), _name(name) {}
    // A plain QStandardItem keeps one value for both the display and the edit role, so telling the
    // two apart needs this override. Other roles fall through to the base class.
    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole)
            return _label;
        if (role == Qt::EditRole)
            return _name;
        return QStandardItem::data(role);
    }

private:
    QString _label;
    QString _name;
};

// Searches the whole widget tree under `root`, hidden labels included, for an exact match with the
// colon counted. Gives the first match, or nullptr when no label has that text.
QLabel* label_showing(const QWidget& root, const QString& text)
{
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

}  // namespace

// The tests build their own panel and never show it, so the visibility answers checked here cannot
// depend on a window being on screen: they tell whether the panel means a row to be shown.
class TestBoardPanel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and after each data row, so a theme applied by
    // one cannot carry over into the next.
    void cleanup() { ostravel::theme::apply(QStringLiteral("native")); }

    // Pins the state before the first update_from(). Other tests lean on it: the enabled buttons
    // and the absent role configuration are what start_needs_a_board_row starts from.
    void a_new_panel_shows_its_frame_and_nothing_of_a_board()
    {
        BoardPanel panel(KEY);
        QCOMPARE(panel.key, KEY);
        // Qt style sheets match a type selector against this class name, unqualified here because
        // the class sits outside the ostravel namespace.
        QCOMPARE(panel.metaObject()->className(), "BoardPanel");
        QCOMPARE(panel.frameShape(), QFrame::StyledPanel);
        QCOMPARE(panel.device_box()->objectName(), QString("deviceBox"));
        QCOMPARE(panel.role_box()->objectName(), QString("roleBox"));
        // toBool() is false for a property that was never set as well as for one set to false, so
        // either passes.
        QVERIFY(!panel.property("offline").toBool());

        // Captions.
        for (const char* caption : {"Bluetooth device name:", "Firmware version:", "Input:", "COM port:", "USB ID:",
                                    "Source state:", "DEVICE", "ROLE", "Role:", "Preset:", "Broadcast name:",
                                    "Passphrase:", "Stream:"})
            QVERIFY2(label_showing(panel, caption), caption);
        QCOMPARE(label_showing(panel, "DEVICE")->objectName(), QString("boxCaption"));
        QCOMPARE(label_showing(panel, "ROLE")->objectName(), QString("boxCaption"));
        QCOMPARE(panel.board_name_caption(), QString("Bluetooth device name:"));
        QCOMPARE(panel.broadcast_name_caption(), QString("Broadcast name:"));
        QCOMPARE(panel.audio_device_label(), QString("Input:"));
        QCOMPARE(panel.state_caption(), QString("Source state:"));
        QCOMPARE(panel.board_name_field()->placeholderText(), QString("Board name"));
        QCOMPARE(panel.broadcast_name_field()->placeholderText(), QString("Broadcast name"));
        QCOMPARE(panel.signal_icon(), QString::fromUtf8("\u25cb"));
        // No layout pass has run on a panel that was not shown, so a width of 16 at this point has
        // to come from a size set on the label itself.
        QCOMPARE(label_showing(panel, QString::fromUtf8("\u25cf"))->width(), 16);

        // Every text, style and tooltip answer is empty, but for the two built-in tooltips.
        for (const QString& empty :
             {panel.state_text(), panel.signal_word(), panel.identity_text(), panel.firmware_text(),
              panel.version_flag_text(), panel.usb_id_text(), panel.state_detail_text(), panel.status_text(),
              panel.operation_text(), panel.start_reason_text(), panel.update_brief_text(), panel.update_brief_drawn(),
              panel.update_brief_tooltip(), panel.version_flag_tooltip(), panel.indicator_style(), panel.signal_style(),
              panel.signal_word_style(), panel.save_style(), panel.operation_style(), panel.state_tooltip()})
            QCOMPARE(empty, QString());
        QCOMPARE(panel.dismiss_button()->toolTip(),
                 QString("Remove this board from the list until it is plugged in again"));
        QCOMPARE(panel.details_button()->toolTip(), QString("The board's identity, every broadcast its scans have "
                                                            "heard, and the structure of each one explored"));
        // Goes through every descendant, including the children Qt creates inside combo boxes, so
        // a control that starts disabled or gains a tooltip fails here. The two buttons left out
        // had their tooltips checked just above.
        for (QWidget* widget : panel.findChildren<QWidget*>()) {
            QVERIFY2(widget->isEnabled(), widget->metaObject()->className());
            if (widget != panel.dismiss_button() && widget != panel.details_button())
                QCOMPARE(widget->toolTip(), QString());
        }

        // Only the version flag, the brief and the start reason are hidden.
        QVERIFY(!panel.version_flag_visible());
        QVERIFY(!panel.status_visible());
        QVERIFY(!panel.retry_visible());
        QVERIFY(!panel.operation_in_progress());
        // The rows of both roles are shown at once at this stage, Source and Sink alike. It is the
        // first refresh that picks a role and hides the other's rows, as
        // a_refresh_shows_the_rows_of_the_role checks.
        for (bool shown : {panel.firmware_line_visible(), panel.identity_visible(), panel.mode_visible(),
                           panel.source_controls_visible(), panel.listener_controls_visible(),
                           panel.stream_controls_visible(), panel.recovery_actions_visible(),
                           panel.sink_passphrase_visible(), panel.caption_shown("board"), panel.caption_shown("broadcast")})
            QVERIFY(shown);
        QCOMPARE(panel.update_brief_width(), 0);

        // Selectors.
        QCOMPARE(panel.role_selector()->currentText(), QString("Source"));
        QCOMPARE(panel.role_selector()->itemData(0), QVariant(QString("source")));
        // The item data, not the shown text, is what a role request carries: picking "Sink" sends
        // "listener". Changing the wording is therefore harmless to the request, while changing
        // the data is not.
        QCOMPARE(panel.role_selector()->itemData(1), QVariant(QString("listener")));
        QCOMPARE(panel.role_selector()->itemText(1), QString("Sink"));
        // No preset is selected until one is set, although the role selector already stands on
        // "Source".
        QCOMPARE(panel.mode_selector()->currentIndex(), -1);
        QCOMPARE(panel.mode_selector()->itemText(0), QString("Stereo"));
        // The data is the split flag of the Source configuration: index 0 stands for false and
        // index 1 for true, which is why the Start test selects index 1 and expects split to be
        // true.
        QCOMPARE(panel.mode_selector()->itemData(0), QVariant(false));
        QCOMPARE(panel.mode_selector()->itemText(1), QString("Dual mono"));
        QCOMPARE(panel.mode_selector()->itemData(1), QVariant(true));
        QCOMPARE(panel.mode_selector()->accessibleName(), QString("Preset"));
        QVERIFY(panel.input_options().isEmpty());
        QVERIFY(panel.found_options().isEmpty());
        QVERIFY(panel.stream_options().isEmpty());
        QCOMPARE(panel.stream_selector()->placeholderText(), QString("Explore to list streams"));
        QVERIFY(!panel.found_selector()->isEditable());
        QVERIFY(!panel.exact_name_box()->isChecked());
        QVERIFY(panel.start_button()->property("accent").toBool());
        QVERIFY(panel.sink_start_button()->property("accent").toBool());
        QVERIFY(panel.stop_button()->property("danger").toBool());
        QVERIFY(panel.sink_stop_button()->property("danger").toBool());
        // Empty because no board row has told the panel its role yet; Start raises nothing in this
        // state.
        QVERIFY(!panel.role_config());
    }

    // Board and air text reaches many of the panel's labels; none of them reads it as markup.
    void every_label_of_the_panel_is_plain_text()
    {
        BoardPanel panel(KEY);
        panel.attach_settings(new ostravel::forms::ConfigDialog(KEY));
        const auto labels = panel.findChildren<QLabel*>();
        // Keeps the loop from passing on an empty or nearly empty list, should the labels no
        // longer be found as children.
        QVERIFY(labels.size() > 20);
        for (QLabel* label : labels) {
            // Looks at the direct parent only, so a label nested deeper inside the form would
            // still be held to the rule.
            if (qobject_cast<ostravel::forms::ConfigDialog*>(label->parentWidget()))
                continue;  // the form's own captions
            // QLabel's default is AutoText, which guesses from the content: a broadcast name
            // containing tags would be rendered as rich text. A label added to the panel has to
            // set PlainText explicitly to pass.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void caption_shown_refuses_an_unknown_key()
    {
        BoardPanel panel(KEY);
        // Keys are case-sensitive: "board" is a valid key elsewhere in these tests, "Board" is
        // not.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, panel.caption_shown("Board"));
        try {
            panel.caption_shown("title");
        } catch (const std::out_of_range& e) {
            // The message has to name the refused key, so that a mistyped one can be found from
            // the exception alone.
            QVERIFY(QString(e.what()).contains("title"));
        }
    }

    // One row per way of raising a request. `act` selects the control in the test body and also
    // shapes the board it runs on, so a new row needs an entry in the button map or a branch of
    // its own there.
    void each_control_raises_its_request_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("extra");  // the arguments after the key

        const auto none = QVariantList();
        // The test types "  Hall A " with spaces around it, so this expectation also covers the
        // trimming; the Return row below checks that the key takes the same path as the button.
        QTest::newRow("Apply") << "apply" << QByteArray("board_name_requested") << QVariantList{"Hall A"};
        QTest::newRow("Return in the name") << "return" << QByteArray("board_name_requested") << QVariantList{"Hall A"};
        QTest::newRow("Dismiss") << "dismiss" << QByteArray("dismiss_requested") << none;
        QTest::newRow("Stop of the Source") << "stop" << QByteArray("stop_requested") << none;
        QTest::newRow("Stop of the Sink") << "sink stop" << QByteArray("stop_requested") << none;
        // The board's own input is 0, and one press of Down moves to the device numbered 1.
        QTest::newRow("an input chosen") << "input" << QByteArray("input_source_requested") << QVariantList{1};
        QTest::newRow("Save") << "save" << QByteArray("save_requested") << none;
        QTest::newRow("Factory defaults") << "reset" << QByteArray("factory_reset_requested") << none;
        QTest::newRow("Restart") << "restart" << QByteArray("reboot_requested") << none;
        QTest::newRow("Change the USB ID") << "usb" << QByteArray("usb_id_requested") << none;
        QTest::newRow("Refresh") << "refresh" << QByteArray("refresh_requested") << none;
        QTest::newRow("a role chosen") << "role" << QByteArray("role_requested") << QVariantList{"listener"};
        QTest::newRow("Stream Explorer") << "details" << QByteArray("details_requested") << none;
        QTest::newRow("Update") << "update" << QByteArray("update_requested") << none;
        QTest::newRow("Update in DFU mode") << "dfu" << QByteArray("dfu_requested") << none;
        QTest::newRow("Scan") << "scan" << QByteArray("scan_requested") << none;
        QTest::newRow("Share") << "share" << QByteArray("share_requested") << none;
        // `extra` is not consulted for this row nor for the two Start rows below: their argument
        // is a Broadcast or a role configuration, which the test body unpacks and compares field
        // by field.
        QTest::newRow("Explore") << "explore" << QByteArray("explore_requested") << none;
        QTest::newRow("Start of the Source") << "start" << QByteArray("start_requested") << none;
        QTest::newRow("Start of the Sink") << "sink start" << QByteArray("start_requested") << none;
    }
    void each_control_raises_its_request()
    {
        QFETCH(QString, act);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, extra);

        BoardPanel panel(KEY);
        auto* form = new ostravel::forms::ConfigDialog(KEY);
        panel.attach_settings(form);
        auto* listener_form = new ostravel::forms::ListenerForm(KEY);
        panel.attach_listener_settings(listener_form);
        // True for the acts that need a Sink: "sink stop", "sink start" and "explore". The others
        // run on a Source, including "scan" and "share".
        const bool sink = act.startsWith("sink") || act == "explore";
        // A board on which each control is available: one that refuses nothing, whose settings
        // and devices are read and whose scan heard one broadcast, in DFU mode for the recovery
        // update and gone for Dismiss.
        const ostravel::BoardState state = act == "dfu"       ? ostravel::BoardState::InDfuMode
                                           : act == "dismiss" ? ostravel::BoardState::Disconnected
                                                              : ostravel::BoardState::Connected;
        // Encrypted, so that picking it makes the panel offer the Sink's passphrase, which the
        // "sink start" case then expects in its configuration.
        const Broadcast hall("Hall", "00BEEF", true, "C0:FF:EE:00:00:01", "1", "1");
        ostravel::test::StandInRunner runner;
        runner.heard = {hall};
        auto device = row(sink, state, 0);
        // The row holds its status as const. The cast edits that same object, so the changes have
        // to be made before update_from() for the panel to see them.
        auto status = std::const_pointer_cast<ostravel::BoardStatus>(device->status);
        ostravel::test::read_through(*status);
        // Stop of the Source needs a broadcast that is running; the other acts keep the broadcast
        // state that read_through() gives.
        if (act == "stop") {
            status->broadcast = ostravel::test::value("STREAMING");
            status->broadcast_number = ostravel::STREAMING_NUMBER;
        }
        status->devices = {{0, "Mic"}, {1, "Line"}};
        // The board reports side 0 and "eng" while the form is later set to 2 and "deu", so a
        // configuration built from the board's values instead of the user's choice would not
        // match.
        status->sink_location = ostravel::test::value("0");
        status->sink_location_value = 0;
        status->sink_language = ostravel::test::value("eng");
        status->sink_language_value = QString("eng");
        // The refresh comes before the typing below, so that the fields hold a user's edits on top
        // of what was read from the board.
        panel.update_from(device, runner);

        panel.board_name_field()->setText("  Hall A ");
        panel.broadcast_name_field()->setText(" Hall ");
        panel.mode_selector()->setCurrentIndex(1);
        form->encrypted_box()->setChecked(true);
        form->code_field()->setText("secret phrase");
        panel.sink_passphrase_field()->setText("code 123");
        // Shown as typed, so that the user can check it against the one they were given.
        QCOMPARE(panel.sink_passphrase_field()->displayText(), QString("code 123"));
        listener_form->choose(2, "deu");
        // Created after the refresh and the edits, so the single request expected later can come
        // only from the act itself.
        Requests requests(panel);

        if (act == "apply")
            panel.board_name_button()->click();
        else if (act == "return")
            QTest::keyClick(panel.board_name_field(), Qt::Key_Return);
        else if (act == "input" || act == "role")
            QTest::keyClick(act == "input" ? panel.input_selector() : panel.role_selector(), Qt::Key_Down);
        else {
            // "update" and "dfu" name the same button. What it raises depends on the board's
            // state: update_requested when connected, dfu_requested when in DFU mode.
            const std::map<QString, QPushButton*> buttons{
                {"dismiss", panel.dismiss_button()},   {"stop", panel.stop_button()},
                {"sink stop", panel.sink_stop_button()}, {"save", panel.save_button()},
                {"reset", panel.factory_reset_button()}, {"restart", panel.restart_button()},
                {"usb", panel.usb_id_change_button()},   {"refresh", panel.refresh_button()},
                {"details", panel.details_button()},     {"update", panel.fw_update},
                {"dfu", panel.fw_update},                {"scan", panel.scan_button()},
                {"share", panel.share_button()},         {"explore", panel.explore_button()},
                {"start", panel.start_button()},         {"sink start", panel.sink_start_button()}};
            // at() throws for an act missing from the map, so a mistyped row fails instead of
            // passing unnoticed. click() does nothing on a disabled button, so the count of one
            // below also shows that the control was available in this state.
            buttons.at(act)->click();
        }

        const auto raised = requests.take();
        // Exactly one: a control that raised its request twice, or raised a second one alongside,
        // fails here.
        QCOMPARE(raised.size(), size_t(1));
        QCOMPARE(raised[0].first, signal);
        QVariantList args = raised[0].second;
        QCOMPARE(args.value(0).toString(), KEY);
        // With the key checked and removed, what is left lines up with `extra`, or with the one
        // typed argument of the special cases.
        args.removeFirst();

        if (act == "explore") {
            QCOMPARE(args.size(), 1);
            QVERIFY(held<Broadcast>(args[0]) && *held<Broadcast>(args[0]) == hall);
        } else if (act == "start") {
            const RoleConfig* config = held<RoleConfig>(args.value(0));
            QVERIFY(config && std::holds_alternative<ostravel::SourceConfig>(*config));
            // The form's own fields hold what it loaded from the board.
            const auto settings = form->settings();
            // Traced from the setup: " Hall " is trimmed to "Hall", mode index 1 gives split, and
            // the ticked box and the code field give the encryption. Preset, languages and names
            // were not edited, so they are taken from the form and this test does not fix their
            // values.
            ostravel::SourceConfig expected("Hall");
            expected.split = true;
            expected.preset = settings.preset;
            expected.encrypted = true;
            expected.code = "secret phrase";
            expected.identifier = "00BEEF";
            expected.languages = settings.languages;
            expected.names = settings.names;
            QVERIFY(std::get<ostravel::SourceConfig>(*config) == expected);
        } else if (act == "sink start") {
            const RoleConfig* config = held<RoleConfig>(args.value(0));
            QVERIFY(config && std::holds_alternative<ostravel::SinkConfig>(*config));
            // The configuration carries the broadcast that was heard, plus the side and language
            // chosen in the listener form and the passphrase typed on the panel.
            ostravel::SinkConfig expected(hall);
            expected.location = 2;
            expected.language = "deu";
            expected.code = "code 123";  // an encrypted pick offers the passphrase
            QVERIFY(std::get<ostravel::SinkConfig>(*config) == expected);
        } else {
            QCOMPARE(args, extra);
        }
    }

    void nothing_is_raised_for_changes_made_by_code()
    {
        BoardPanel panel(KEY);
        panel.attach_settings(new ostravel::forms::ConfigDialog(KEY));
        panel.attach_listener_settings(new ostravel::forms::ListenerForm(KEY));
        Requests requests(panel);
        // Three passes take the panel from Source to Sink and back, so both changes of role are
        // covered as well as the first fill. Each value set differs from the pass before, except
        // the passphrase.
        for (int refresh = 0; refresh < 3; ++refresh) {
            panel.update_from(row(refresh % 2 == 1, ostravel::BoardState::Connected, refresh));
            panel.input_selector()->addItem(QString("Input %1").arg(refresh), refresh);
            panel.input_selector()->setCurrentIndex(refresh);
            panel.role_selector()->setCurrentIndex(refresh % 2);
            panel.mode_selector()->setCurrentIndex(refresh % 2);
            panel.found_selector()->addItem(QString("Hall %1").arg(refresh),
                                            QVariant::fromValue(Broadcast("Hall", QString::number(refresh))));
            panel.found_selector()->setCurrentIndex(refresh);
            panel.exact_name_box()->setChecked(refresh % 2 == 0);
            panel.board_name_field()->setText(QString("Name %1").arg(refresh));
            panel.broadcast_name_field()->setText(QString("Hall %1").arg(refresh));
            panel.sink_passphrase_field()->setText("x");
        }
        // Taken once after the loop, so it covers the refreshes and the edits of all three passes.
        QVERIFY(requests.take().empty());
    }

    void choosing_the_boards_own_input_raises_nothing()
    {
        BoardPanel panel(KEY);
        // The board's input is 1, "Line", and the refresh selects it.
        auto device = row(false, ostravel::BoardState::Connected, 1);
        std::const_pointer_cast<ostravel::BoardStatus>(device->status)->devices = {{0, "Mic"}, {1, "Line"}};
        panel.update_from(device, ostravel::test::StandInRunner());
        QCOMPARE(panel.input_selector()->currentText(), QString("Line"));
        // Moves the selector off the board's input by code, which raises nothing, so that the next
        // Down is a real change of index landing back on "Line".
        panel.input_selector()->setCurrentIndex(0);
        Requests requests(panel);
        QTest::keyClick(panel.input_selector(), Qt::Key_Down);  // onto "Line", the board's input
        QVERIFY(requests.take().empty());
        // Now the choice is "Mic", number 0, which differs from the board's 1, so the request goes
        // out. It also proves that the silence before came from the comparison and not from a key
        // press that failed to arrive.
        QTest::keyClick(panel.input_selector(), Qt::Key_Up);
        const auto raised = requests.take();
        QCOMPARE(raised.size(), size_t(1));
        QCOMPARE(raised[0].second, QVariantList({KEY, 0}));
    }

    // Start before the first refresh has no role to build a configuration for.
    void start_needs_a_board_row()
    {
        BoardPanel panel(KEY);
        Requests requests(panel);
        // Both buttons are enabled on a new panel, so the clicks do get through; the request is
        // withheld because role_config() is still empty.
        panel.start_button()->click();
        panel.sink_start_button()->click();
        QVERIFY(requests.take().empty());
    }

    void a_refresh_shows_the_rows_of_the_role_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("advanced");
        QTest::newRow("Source, advanced") << false << true;
        QTest::newRow("Source, basic") << false << false;
        QTest::newRow("Sink, advanced") << true << true;
        QTest::newRow("Sink, basic") << true << false;
    }
    void a_refresh_shows_the_rows_of_the_role()
    {
        QFETCH(bool, listener);
        QFETCH(bool, advanced);
        BoardPanel panel(KEY);
        auto* form = new ostravel::forms::ConfigDialog(KEY);
        auto* listener_form = new ostravel::forms::ListenerForm(KEY);
        panel.attach_settings(form);
        panel.attach_listener_settings(listener_form);
        // No runner is passed: the rows depend on the role in the board row and on `advanced`
        // alone.
        panel.update_from(row(listener), nullptr, std::nullopt, advanced);

        QCOMPARE(panel.source_controls_visible(), !listener);
        QCOMPARE(panel.caption_shown("broadcast"), !listener);
        QCOMPARE(panel.mode_visible(), !listener && advanced);
        QCOMPARE(panel.listener_controls_visible(), listener);
        // Needs both conditions: a basic Sink keeps its listener controls but loses the stream
        // row, and with it the listener form checked below.
        QCOMPARE(panel.stream_controls_visible(), listener && advanced);
        QCOMPARE(panel.audio_device_label(), QString(listener ? "Output:" : "Input:"));
        QCOMPARE(form->isHidden(), listener);
        QCOMPARE(listener_form->isHidden(), !(listener && advanced));
        // Checked for a Source only, since for a Sink the whole form is hidden.
        if (!listener)
            QCOMPARE(form->advanced_rows_visible(), advanced);
        QVERIFY(panel.caption_shown("board"));
    }

    void forms_share_the_caption_column()
    {
        BoardPanel panel(KEY);
        auto* form = new ostravel::forms::ConfigDialog(KEY);
        auto* listener_form = new ostravel::forms::ListenerForm(KEY);
        panel.attach_settings(form);
        panel.attach_listener_settings(listener_form);
        // The forms are created without a parent; attaching them is what places them in the role
        // box, where they are embedded widgets and not windows of their own.
        QCOMPARE(form->parentWidget(), panel.role_box());
        QCOMPARE(listener_form->parentWidget(), panel.role_box());
        QVERIFY(!form->isWindow());

        const int column = panel.scan_button()->width();
        // The column is as wide as the widest caption among the panel's rows and both forms, so
        // the fields of all three line up. A caption longer than these has to be counted in the
        // width, or its row would stick out.
        QCOMPARE(column, ostravel::panel::_widest_caption(
                             {"Role:", "Broadcast name:", "Quality:", "Identifier:", "Language:", "Stream name:",
                              "Side:", "Stream:", "Passphrase:"}));
        for (const char* caption : {"Role:", "Broadcast name:", "Passphrase:", "Stream:"})
            QCOMPARE(label_showing(panel, caption)->width(), column);
        // "Preset:" stands outside the shared column and keeps a width of its own.
        QVERIFY(label_showing(panel, "Preset:")->minimumWidth() != column);
        auto* layout = form->findChild<QFormLayout*>();
        for (QWidget* field : {static_cast<QWidget*>(form->preset_selector()),
                               static_cast<QWidget*>(form->identifier_field()),
                               static_cast<QWidget*>(form->language_field(0)), static_cast<QWidget*>(form->name_field(0))})
            QCOMPARE(layout->labelForField(field)->minimumWidth(), column);
        // The check box takes the caption's place in its row, so the width is set on the box
        // itself and not on a label.
        QCOMPARE(form->encrypted_box()->minimumWidth(), column);
        auto* listener_layout = listener_form->findChild<QFormLayout*>();
        QCOMPARE(listener_layout->labelForField(listener_form->side_selector())->minimumWidth(), column);

        // Escape inside the embedded form leaves it where it is.
        QTest::keyClick(form->identifier_field(), Qt::Key_Escape);
        QVERIFY(!form->isHidden());
    }

    void found_options_are_the_shown_labels()
    {
        BoardPanel panel(KEY);
        QComboBox* found = panel.found_selector();
        auto* model = qobject_cast<QStandardItemModel*>(found->model());
        model->appendRow(new LabelledItem("Hall (encrypted)", "Hall"));
        // An editable combo box answers itemText() from the edit role, a fixed one from the
        // display role. Making it editable sets the two apart: itemText() gives "Hall", while
        // found_options() still has to give the label the user sees.
        found->setEditable(true);
        QCOMPARE(found->itemText(0), QString("Hall"));
        QCOMPARE(panel.found_options(), QStringList{"Hall (encrypted)"});
        // Each list is the caller's own.
        QStringList options = panel.input_options();
        options << "extra";
        QVERIFY(panel.input_options().isEmpty());
    }

};

QTEST_MAIN(TestBoardPanel)
#include "tst_board_panel.moc"
