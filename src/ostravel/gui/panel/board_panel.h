#pragma once
// `BoardPanel`: the main window's view of one board. Two framed boxes on one page:
//   the device box   role badge and caption; six facts (name, firmware, input | port, USB ID,
//                    state) in two blocks that wrap under each other when narrow; the row of
//                    board-wide actions;
//   the role box     role and preset selectors; the Source's broadcast row; the Sink's scan,
//                    passphrase and stream rows; the embedded Source and Sink settings forms;
//                    the start-reason line.
// The constructor builds every widget once and connects every control; the panel never talks
// to a board. The user's acts (`clicked`, `activated`, Return) become the 17 request signals,
// each carrying the board key first; changes made by code (`currentIndexChanged`, `toggled`,
// `textChanged`, `editTextChanged`) only make the panel re-derive its state. The panel paints
// the theme's mark in a band it keeps free at its bottom, and answers read-only questions about
// everything it shows (board_panel_inspect.cpp).
//
// The refresh from the board row (board_panel_refresh.cpp and the files beside it) sets every
// caption, colour, line and tooltip, enables each control or says why not, keeps the found list
// and the Sink target, and loads polled values without overwriting what the user types. The
// runner and a firmware update are read through narrow views (views.h).
//
// Declared outside any namespace so that the style sheet's type selector `BoardPanel` matches.
// GUI thread only.

#include "ostravel/control/configs.h"
#include "ostravel/controller/model.h"
#include "ostravel/gui/forms/load_rule.h"
#include "ostravel/gui/panel/panel_line.h"
#include "ostravel/gui/panel/firmware_gates.h"
#include "ostravel/gui/panel/views.h"
#include "ostravel/gui/widgets/firmware_memo.h"

#include <QFont>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <tuple>
#include <variant>
#include <vector>

class FlowLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;
class RoleBadge;

namespace ostravel::dfu {
class UpdateFlow;
}

namespace ostravel::forms {
class ConfigDialog;
class ListenerForm;
}  // namespace ostravel::forms

namespace ostravel::panel {

// What Start asks for: the Source's settings or the Sink's, by the board's role.
using RoleConfig = std::variant<SourceConfig, SinkConfig>;

// Why a firmware update may not start now: for a board in normal mode, and for one waiting in
// DFU mode; absent when allowed.
struct UpdateRefusals
{
    std::optional<QString> refusal;
    std::optional<QString> dfu_refusal;
};

// The found field as it stood when the user stopped the Sink: the entry of the joined broadcast,
// a typed name and the exact-name tick.
struct FieldAtStop
{
    std::optional<Broadcast> entry;
    std::optional<QString> name;
    bool exact = false;
};

// What the enabling pass works out once, for all of its steps.
struct EnablingPass
{
    const ostravel::Device::Record& record;
    const ostravel::BoardStatus* status;
    const RunnerView& operation;
    std::optional<qint64> unseen;
    bool is_listener = false;
    std::optional<bool> started;       // absent when the status cannot tell
    bool locked = false;               // started exactly true: the role's settings are locked
    std::optional<QString> refusal;    // the runner's control refusal
    bool editable = false;             // no refusal and not locked
    std::optional<QString> lock_reason;
};

}  // namespace ostravel::panel

class BoardPanel : public QFrame
{
    Q_OBJECT
public:
    using DevicePtr = std::shared_ptr<const ostravel::Device>;

    explicit BoardPanel(const QString& key, QWidget* parent = nullptr);

    const QString key;
    // The Update… button beside the firmware version; the main window reaches it directly.
    QPushButton* fw_update = nullptr;

    // Whether the second fact block stands on a line of its own.
    bool facts_wrapped() const;
    void _facts_wrapped(bool wrapped);

    // Embeds the board's settings forms in the role box, their captions lined up with the box's
    // own; every edit in a form re-checks Start at once.
    void attach_settings(ostravel::forms::ConfigDialog* form);
    void attach_listener_settings(ostravel::forms::ListenerForm* form);

    // Keeps the band for the theme's mark free: the page's bottom margin is the built one plus
    // the mark's band while the theme draws the mark. Changes the margins only when they differ.
    void _reserve_marks_band();

    // The configuration Start would send for the board's role; absent without a board row.
    std::optional<ostravel::panel::RoleConfig> role_config() const;

    // --- Refresh and state rules ---
    // The one refresh from the board's row, on every redraw: the device box, then the status
    // line, the operation line, the enabling of every control and the state row. `update`: the
    // board's firmware update while the window holds one; `firmware`: whether an update may
    // start now (absent leaves the Update… button as it was).
    void update_from(const DevicePtr& device, const ostravel::dfu::UpdateFlow* update = nullptr,
                     const std::optional<ostravel::panel::UpdateRefusals>& firmware = std::nullopt,
                     bool advanced = true);
    // The same, with the board's runner and update read through the given views instead of the
    // row's runner.
    void update_from(const DevicePtr& device, const ostravel::panel::RunnerView& operation,
                     const ostravel::panel::UpdateView* update = nullptr,
                     const std::optional<ostravel::panel::UpdateRefusals>& firmware = std::nullopt,
                     bool advanced = true);
    // Only what the window reads back from every panel on a redraw (the operation line, the
    // retry offer and the progress flag), for a panel that is not on screen: the rest waits for
    // the full refresh the panel gets before it is shown or looked at.
    void update_operation_from(const DevicePtr& device, const ostravel::dfu::UpdateFlow* update = nullptr);
    using Record = ostravel::Device::Record;
    void _update_board_name(const ostravel::BoardStatus* status, const std::optional<QString>& refusal = std::nullopt);
    void _update_status(const Record& record, const ostravel::BoardStatus* status,
                        const std::optional<QString>& listening = std::nullopt,
                        const std::optional<qint64>& unseen = std::nullopt, bool listening_carried = false,
                        const std::optional<QString>& joined_source_id = std::nullopt, bool joined_with_code = false);
    void _update_operation(const Record& record, const ostravel::panel::RunnerView& operation,
                           const ostravel::panel::UpdateView* update = nullptr);
    void _update_controls(const Record& record, const ostravel::BoardStatus* status,
                          const ostravel::panel::RunnerView& operation,
                          const std::optional<QString>& listening = std::nullopt,
                          const std::optional<qint64>& unseen = std::nullopt);
    void _update_state_row(const std::optional<QString>& listening, const ostravel::BoardStatus* status);
    // The load rule for the panel's own fields (broadcast name, preset shape).
    template <class T, class Write>
    void _load(const QString& field, const std::optional<T>& value, const std::optional<T>& current, Write&& write,
               bool busy, bool locked)
    {
        _loaded.load(field, value, current, std::forward<Write>(write), busy, locked);
    }
    void _offer_typed(bool offered);
    void _target_typed(const QString& text);
    void _sync_target();
    void _target_changed();
    void _user_chose();
    // Enables the Start of the board's role, or disables it with the reason; the only code that
    // touches the two Start buttons.
    void _revalidate();
    std::optional<QString> _start_problem(const DevicePtr& device) const;
    static QString _nothing_found(const ostravel::panel::RunnerView& operation, bool typed = false);
    // The same sentence, from whether a scan has finished on the board.
    static QString _nothing_found_for(bool scanned, bool typed);

    // The typed Sink target: the found box's trimmed text while it is editable and no entry is
    // picked; absent otherwise and for a blank text.
    std::optional<QString> _typed() const;
    // Whether the user is typing a target now.
    bool _typing() const;
    // Whether the Sink passphrase row is offered for the current target.
    bool _code_offered() const;
    // The found-list position of the broadcast with that identifier, -1 for none.
    int _position_for(const std::optional<QString>& source_id) const;
    std::optional<ostravel::Broadcast> _entry_for(const std::optional<QString>& source_id) const;

    // The firmware-update brief beside the version, shortened to the widest brief's width.
    void _show_update_brief(const QString& brief, const QString& whole, bool ok);
    int _update_brief_bound() const;

    // --- Inspection (board_panel_inspect.cpp) ---
    QFrame* device_box() const;
    QFrame* role_box() const;
    QString board_name_caption() const;
    QLineEdit* board_name_field() const;
    QPushButton* board_name_button() const;
    // "board" or "broadcast"; any other key throws std::out_of_range naming it.
    bool caption_shown(const QString& which) const;
    QString firmware_text() const;
    bool firmware_line_visible() const;
    QString version_flag_text() const;
    QString version_flag_tooltip() const;
    bool version_flag_visible() const;
    QString update_brief_text() const;
    QString update_brief_drawn() const;
    QString update_brief_tooltip() const;
    int update_brief_bound() const;
    int update_brief_width() const;
    QString audio_device_label() const;
    QComboBox* input_selector() const;
    QStringList input_options() const;
    QString identity_text() const;
    bool identity_visible() const;
    QString indicator_style() const;
    QString state_text() const;
    QString usb_id_text() const;
    QPushButton* usb_id_change_button() const;
    QString state_caption() const;
    QString signal_icon() const;
    QString signal_style() const;
    QString signal_word() const;
    QString signal_word_style() const;
    QString state_detail_text() const;
    QString state_tooltip() const;
    QPushButton* details_button() const;
    QPushButton* refresh_button() const;
    QPushButton* save_button() const;
    QString save_style() const;
    QPushButton* dismiss_button() const;
    QPushButton* factory_reset_button() const;
    QPushButton* restart_button() const;
    bool recovery_actions_visible() const;
    QComboBox* role_selector() const;
    QComboBox* mode_selector() const;
    bool mode_visible() const;
    QString start_reason_text() const;
    QString broadcast_name_caption() const;
    QLineEdit* broadcast_name_field() const;
    QPushButton* start_button() const;
    QPushButton* stop_button() const;
    QPushButton* share_button() const;
    bool source_controls_visible() const;
    QPushButton* scan_button() const;
    QComboBox* found_selector() const;
    QStringList found_options() const;
    QCheckBox* exact_name_box() const;
    QPushButton* sink_start_button() const;
    QPushButton* sink_stop_button() const;
    bool listener_controls_visible() const;
    QLineEdit* sink_passphrase_field() const;
    bool sink_passphrase_visible() const;
    QComboBox* stream_selector() const;
    QStringList stream_options() const;
    QPushButton* explore_button() const;
    bool stream_controls_visible() const;
    QString status_text() const;
    bool status_visible() const;
    QString operation_text() const;
    QString operation_style() const;
    bool operation_in_progress() const;
    bool retry_visible() const;

signals:
    void board_name_requested(const QString& key, const QString& name);
    void dismiss_requested(const QString& key);
    void start_requested(const QString& key, const ostravel::panel::RoleConfig& config);
    void stop_requested(const QString& key);
    void input_source_requested(const QString& key, int index);
    void save_requested(const QString& key);
    void factory_reset_requested(const QString& key);
    void reboot_requested(const QString& key);
    void usb_id_requested(const QString& key);
    void refresh_requested(const QString& key);
    void role_requested(const QString& key, const QString& role);
    void details_requested(const QString& key);
    void update_requested(const QString& key);
    void dfu_requested(const QString& key);
    void scan_requested(const QString& key);
    void explore_requested(const QString& key, const ostravel::Broadcast& broadcast);
    void share_requested(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The indicator's pulse runs only while the panel is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Construction, in order (board_panel.cpp, board_panel_role.cpp).
    void _make_device_widgets();
    void _make_role_widgets();
    void _make_status_widgets();
    // Names every control, so that scripts and tests driving the window find them by name.
    void _name_controls();
    QFrame* _assemble_device_box();
    QFrame* _assemble_role_box();
    // A button whose click raises `request` with the key alone.
    void _key_only(QPushButton* button, void (BoardPanel::*request)(const QString&));

    // The request slots.
    void _emit_board_name();
    void _emit_update();
    void _emit_input_source(int position);
    void _emit_start();
    void _emit_sink_stop();
    void _emit_role(int position);
    void _emit_explore();
    void _mode_chosen(int position);
    void _choose_stream(int position);

    // Starts the indicator's pulse for a pulsing `state` on an animated theme and stops it
    // otherwise; a panel off screen starts none and holds a running one until it is shown.
    void _sync_pulse(const std::optional<QString>& state);

    // The current entry of the found box, as its broadcast.
    std::optional<ostravel::Broadcast> _picked() const;

    // The enabling pass, in its order (board_panel_controls.cpp, board_panel_sink.cpp,
    // board_panel_actions.cpp).
    void _enable_role_controls(const ostravel::panel::EnablingPass& pass);
    void _update_sink_side(const ostravel::panel::EnablingPass& pass);
    void _enable_board_actions(const ostravel::panel::EnablingPass& pass);
    // The Sink side's steps: the found list refilled, the field following a running Sink and put
    // back after Stop, and the stream choice.
    void _refill_found(const std::vector<ostravel::Broadcast>& found);
    void _follow_sink(const ostravel::panel::EnablingPass& pass, bool sink_locked);
    void _put_back_field(const ostravel::panel::EnablingPass& pass, bool sink_locked);
    void _offer_streams(const ostravel::panel::EnablingPass& pass, const std::vector<ostravel::Broadcast>& found,
                        const std::optional<ostravel::Broadcast>& chosen, bool typed, const QString& nothing_found);
    // Selects `row` of the found box (-1: none) without raising the box's change signals.
    void _set_found_row(int row);

    DevicePtr _device;
    QPropertyAnimation* _pulse = nullptr;
    std::optional<QString> _board_name_shown;
    bool _in_dfu = false;
    QString _update_brief_full;
    // The brief's width bound for the font it was measured in: measuring shapes the text, too
    // costly for every refresh of every panel.
    mutable std::optional<std::pair<QFont, int>> _brief_bound;
    // What the brief was last drawn from: the texts, the font, the bound and the theme its colour
    // came from.
    struct BriefShown
    {
        QString brief;
        QString whole;
        bool ok = true;
        QFont font;
        int bound = 0;
        const void* theme = nullptr;
        bool operator==(const BriefShown& other) const
        {
            return ok == other.ok && bound == other.bound && theme == other.theme && brief == other.brief &&
                   whole == other.whole && font == other.font;
        }
    };
    std::optional<BriefShown> _brief_shown;
    std::optional<QString> _last_conn_state;
    bool _offline = false;  // the "offline" property as last set
    std::vector<QGridLayout*> _fact_grids;
    std::vector<QWidget*> _fact_blocks;
    int _caption_width = 0;
    bool _advanced = true;
    ostravel::forms::LoadMemory _loaded;
    std::optional<QString> _refusal;
    // What the start validation reads of the runner between refreshes, kept by the last one.
    bool _runner_found_nothing = true;
    bool _runner_scanned = false;
    ostravel::forms::ConfigDialog* _settings_form = nullptr;
    ostravel::forms::ListenerForm* _listener_form = nullptr;
    bool _editable = false;
    std::optional<QString> _lock_reason;
    // The firmware gates, and the selector rows the enabling pass last found.
    ostravel::gui::FirmwareMemo<ostravel::panel::FirmwareGates> _gates;
    struct
    {
        int source = -1;
        int sink = -1;
        int split = -1;
    } _rows;
    std::optional<ostravel::panel::FieldAtStop> _field_at_stop;
    bool _was_locked = false;
    bool _operation_progress = false;
    ostravel::panel::PanelLine _retry;
    ostravel::panel::PanelLine _status;
    ostravel::panel::PanelLine _operation;
    int _label_width = 0;
    int _base_bottom = 0;

    // Device box.
    RoleBadge* _badge = nullptr;
    QLabel* _board_name_caption = nullptr;
    QLineEdit* _label = nullptr;
    QPushButton* _apply_board_name = nullptr;
    QLabel* _firmware = nullptr;
    QLabel* _version_flag = nullptr;
    QLabel* _update_brief = nullptr;
    QLabel* _input_label = nullptr;
    QComboBox* _input = nullptr;
    QLabel* _identity = nullptr;
    QLabel* _indicator = nullptr;
    QLabel* _state = nullptr;
    QLabel* _usb_id = nullptr;
    QPushButton* _usb_id_change = nullptr;
    QLabel* _state_caption = nullptr;
    QWidget* _chip = nullptr;
    QLabel* _signal_icon = nullptr;
    QLabel* _signal_word = nullptr;
    QLabel* _state_detail = nullptr;
    QPushButton* _details = nullptr;
    QPushButton* _refresh = nullptr;
    QPushButton* _save = nullptr;
    QPushButton* _dismiss = nullptr;
    QPushButton* _reset = nullptr;
    QPushButton* _restart = nullptr;
    FlowLayout* _facts = nullptr;
    QFrame* _device_box = nullptr;

    // Role box.
    QLabel* _role_caption = nullptr;
    QComboBox* _role = nullptr;
    QLabel* _mode_caption = nullptr;
    QComboBox* _mode = nullptr;
    QLabel* _broadcast_name_caption = nullptr;
    QLineEdit* _broadcast_name = nullptr;
    QPushButton* _start = nullptr;
    QPushButton* _stop = nullptr;
    QPushButton* _share = nullptr;
    QPushButton* _scan = nullptr;
    QComboBox* _found = nullptr;
    QCheckBox* _exact = nullptr;
    QPushButton* _sink_start = nullptr;
    QPushButton* _sink_stop = nullptr;
    QLabel* _sink_code_caption = nullptr;
    QLineEdit* _sink_code = nullptr;
    QLabel* _stream_caption = nullptr;
    QComboBox* _stream = nullptr;
    QPushButton* _explore = nullptr;
    QVBoxLayout* _settings_host = nullptr;
    QLabel* _start_reason = nullptr;
    QFrame* _role_frame = nullptr;

    friend class BoardPanelProbe;
};
