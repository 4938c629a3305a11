#pragma once
// The application's one main window. It owns the per-board status pollers, operation runners,
// board rows and controller, and shows every board the supervisor knows: a sidebar entry and a
// board panel each, a summary, the status bar, and the AT traffic strip on request.
//
// Nothing here has a thread: a repeating 1 s timer runs one guarded tick (the supervisor's pass,
// then the redraw that reconciles every view with the boards), and a single-shot 50 ms stepper,
// armed only while an operation runs or a board is being read, keeps that work moving between
// ticks and redraws only when something finished. A failure inside a tick or step never reaches
// the event loop: the fault line says the window could not update, the report is logged once
// per distinct failure, and the next good tick logs the recovery and hides the line.
//
// The operations are spread over files by concern: construction and the inspection accessors
// (main_window.cpp), the refresh loop and fault line (main_window_loop.cpp), the redraw
// (main_window_redraw.cpp), each board's views and the sidebar entries (main_window_panels.cpp),
// the view options and default size (main_window_view.cpp), the handlers of the user's
// requests (main_window_actions.cpp), the firmware updates (main_window_update.cpp,
// main_window_recovery.cpp, main_window_running.cpp) and closing (main_window_close.cpp). GUI
// thread only.

#include "ostravel/control/runners.h"
#include "ostravel/controller/controller.h"
#include "ostravel/controller/model.h"
#include "ostravel/dfu/uploader.h"
#include "ostravel/gui/window/failure_key.h"
#include "ostravel/ordered_map.h"
#include "ostravel/status/pollers.h"
#include "ostravel/supervision/supervisor.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class BoardPanel;
class EdgeResizer;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QuietPage;
class TitleBar;
class ToggleSwitch;

namespace ostravel {
class SessionLog;
namespace dfu {
class UpdateFlow;
struct FlowOptions;
using UpdateFlows = std::vector<std::shared_ptr<UpdateFlow>>;
}  // namespace dfu
namespace explorer {
class DetailsDialog;
}
namespace forms {
class ConfigDialog;
class ListenerForm;
}  // namespace forms
namespace panel {
struct UpdateRefusals;
}
namespace gui {
class ShareDialog;
class TrafficMonitor;
}  // namespace gui
}  // namespace ostravel

namespace ostravel::window {

class BoardsSidebar;
class SettingsStore;
class StatusBar;
struct SidebarItem;

inline constexpr int TICK_MS = 1000;
inline constexpr int STEP_MS = 50;
inline constexpr int TRAFFIC_STRIP_HEIGHT = 200;

// The object names of the two timers, by which tests find and stop them.
inline constexpr char TICK_TIMER_NAME[] = "tickTimer";
inline constexpr char STEPPER_NAME[] = "stepper";

using RecordPtr = std::shared_ptr<const BoardRecord>;
using DevicePtr = std::shared_ptr<const Device>;
using FilePair = std::pair<QString, QString>;  // application core image, network core image
using UsbIdTexts = std::pair<QString, QString>;  // vendor, product as four hexadecimal digits
// Makes an update flow from the two image paths and its options.
using FlowFactory =
    std::function<std::shared_ptr<dfu::UpdateFlow>(const QString& app, const QString& net, dfu::FlowOptions options)>;

// One firmware update the window runs. `released`: the supervisor no longer counts the board as
// updating on this update's account.
struct RunningUpdate {
    std::shared_ptr<dfu::UpdateFlow> flow;
    bool released = false;
};

// What the window is made with; every field may be left empty and then takes the window's own.
struct MainWindowOptions {
    std::shared_ptr<Supervisor> supervisor;
    QWidget* parent = nullptr;
    std::function<bool(const QString& question)> confirm;
    std::function<std::optional<FilePair>()> pick_files;
    std::function<std::optional<QString>(const std::vector<UnclaimedPort>& ports)> pick_port;
    dfu::UploadFactory upload_factory;
    std::function<void(const QString& line)> log;
    std::shared_ptr<SessionLog> session;
    std::function<std::optional<QString>(const QString& suggested)> pick_save_path;
    std::function<void(const QString& title, const QString& message)> notify;
    std::shared_ptr<SettingsStore> settings;
    std::function<std::optional<UsbIdTexts>(const QString& board, const std::optional<UsbIdTexts>& current)>
        pick_usb_id;
    // How update flows are made (default: a new UpdateFlow) and the clock they run on (default:
    // the flow's own monotonic clock), so that their deadlines can be reached without waiting.
    FlowFactory make_flow;
    std::function<double()> flow_clock;
    // Where a share dialog saves its code: given a suggested file name and a file filter, the
    // chosen path or none (default: the dialog's own save-file dialog).
    std::function<std::optional<QString>(const QString& suggested, const QString& filter)> pick_share_path;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the whole window, starts the tick timer and runs the first tick before returning.
    explicit MainWindow(MainWindowOptions options = {});
    ~MainWindow() override;

    // --- Default size ---
    QSize _default_size() const;
    int _vertical_spacing(const QVBoxLayout* layout) const;

    // --- Refresh loop and fault line ---
    void refresh();
    void _tick();
    void _step_operations();
    // Virtual so that a test can make a step fail.
    virtual void _step();
    BoardStatuses _poll(const std::vector<RecordPtr>& records, bool tick);
    // Runs `work`; a failure goes to the fault line, a success after failures (with `recovers`)
    // ends them. Nothing thrown by `work` or by the two handlers gets out.
    void _guarded(const std::function<void()>& work, bool recovers = true);
    void _tick_failed(const std::exception_ptr& failure);
    void _tick_recovered();
    BoardStatuses _statuses() const;
    Roles& _roles() const;

    // --- Redraw ---
    void _redraw();

    // --- View options ---
    void _on_theme(const QString& key);
    void _apply_chrome();
    void _on_advanced(bool checked);
    ToggleSwitch* advanced_toggle() const { return _advanced_toggle; }
    bool advanced_shown() const { return _advanced; }
    void set_advanced(bool shown);
    void _on_monitor_toggled(bool checked);

    // --- Running updates ---
    void _show_on_update_line(const std::optional<QString>& text, bool failed = false, bool transient = false);
    dfu::UpdateFlows _flows() const;
    dfu::UpdateFlows running_updates() const { return _flows(); }
    dfu::UpdateFlow* _update_for(const QString& key) const;
    void _sync_hold();
    void _retire_update(const RunningUpdate& running, const OrderedMap<QString, RecordPtr>& records);
    // Virtual so that a test can make the naming fail.
    virtual QString _update_board_name(const dfu::UpdateFlow& flow) const;

    // --- Inspection ---
    QString summary_text() const;
    QString update_line_text() const;
    QString update_line_style() const;
    QString fault_line_text() const;
    QString fault_line_style() const;
    bool fault_line_shown() const;
    QAction* recovery_action() const { return _recovery; }
    bool empty_notice_visible() const;
    bool is_running() const;
    QVBoxLayout* board_layout() const;
    gui::TrafficMonitor* traffic_monitor() const { return _monitor; }
    QAction* monitor_action() const { return _monitor_action; }
    QAction* about_action() const { return _about_action; }
    QAction* guide_action() const { return _guide_action; }
    QAction* spec_action() const { return _spec_action; }
    QAction* notices_action() const { return _notices_action; }
    QAction* light_action() const { return _light_action; }
    // Each menu's title (with its "&") and the texts of its actions, separators left out, in
    // menu-bar order.
    std::vector<std::pair<QString, QStringList>> menu_texts() const;
    BoardsSidebar* sidebar() const { return _sidebar; }
    StatusBar* status_bar() const { return _status_bar; }
    TitleBar* title_bar() const { return _title_bar; }
    QSplitter* splitter() const { return _split; }
    QWidget* traffic_strip() const { return _traffic_strip; }
    QWidget* chrome_box() const { return _chrome_box; }
    bool frameless() const { return _frameless; }
    int tick_failures() const { return _tick_failures; }
    BoardController& controller() { return *_controller; }
    const Devices& devices() const { return _devices; }

    // --- The user's requests ---
    void _on_about();
    void _on_save_session();
    bool _ask(const QString& question);
    void _tell(const QString& title, const QString& message);
    std::optional<QString> _ask_save_path(const QString& suggested);
    void start_operation(const QString& key, OperationPtr operation, OperationRunner::Hook then = {});
    void _on_board_name(const QString& key, const QString& name);
    void _on_dismiss(const QString& key);
    void _on_start(const QString& key, const StartSettings& config);
    void _on_stop(const QString& key);
    void _on_input_source(const QString& key, int index);
    void _on_role(const QString& key, const QString& role);
    void _on_configure(const QString& key);
    // A board's panel and its two settings forms, brought up to date first when the redraw left
    // the panel behind (it was not on screen).
    BoardPanel* panel(const QString& key) const;
    forms::ConfigDialog* config_dialog(const QString& key) const;
    forms::ListenerForm* listener_form(const QString& key) const;
    void _select_board(const QString& key);
    std::optional<QString> selected_board() const;
    void _on_refresh(const QString& key);
    // Asks the board's poller to read it again, with its record when the supervisor still has one.
    void _reread(const QString& key);
    SidebarItem _sidebar_entry(const Device& device) const;
    void _on_details(const QString& key);
    explorer::DetailsDialog* details_dialog(const QString& key) const;
    void _on_share(const QString& key);
    void _share_finished(gui::ShareDialog* dialog);
    gui::ShareDialog* share_dialog() const;
    void _on_scan(const QString& key);
    void _on_explore(const QString& key, const Broadcast& broadcast);
    panel::UpdateRefusals _firmware_entry(const Device& device) const;
    void _on_update(const QString& key);
    void _on_recovery_update();
    void _on_dfu_update(const QString& key);
    void _start_recovery_flow(const QString& device, const std::set<QString>& keys,
                              const std::optional<QString>& board_key);
    std::optional<QString> _describe_stale_dfu_port(const QString& device,
                                                    const std::optional<QString>& board_key) const;
    QPushButton* update_button(const QString& key) const;
    QPushButton* dfu_button(const QString& key) const;
    std::optional<FilePair> _ask_update_files();
    std::optional<QString> _ask_dfu_port(const std::vector<UnclaimedPort>& ports);
    void _on_save(const QString& key);
    void _on_factory_reset(const QString& key);
    void _on_reboot(const QString& key);
    void _on_usb_id(const QString& key);
    std::optional<UsbIdTexts> _ask_usb_id(const QString& board, const std::optional<UsbIdTexts>& current);
    void _on_retry(const QString& key);
    RecordPtr _record(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Counts a tick, step or redraw under way for as long as it lives.
    class PassScope
    {
    public:
        explicit PassScope(int& depth) : _depth(depth) { ++_depth; }
        ~PassScope() { --_depth; }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        int& _depth;
    };

    // Construction, in the order it builds.
    void _take_collaborators(MainWindowOptions& options);
    QWidget* _build_boards_area();
    void _build_traffic_strip();
    void _build_actions();
    void _build_menus();
    void _build_chrome();
    void _build_timers();

    // The controller's change callback: a redraw now, or, when it comes from inside a pass (a
    // follow-up that an operation's ending starts), one redraw as soon as the pass is over.
    void _changed();
    void _redraw_later();
    // A handler of the user's: runs `work` so that a failure shows on the fault line.
    void _handled(const std::function<void()>& work);

    // Redraw helpers (main_window_redraw.cpp).
    void _step_updates(const std::vector<RecordPtr>& records, const OrderedMap<QString, RecordPtr>& by_key);
    void _retire_panels(const OrderedMap<QString, RecordPtr>& by_key);
    void _refresh_panels(const std::vector<RecordPtr>& records, const OrderedMap<QString, DevicePtr>& devices);
    BoardPanel* _make_panel(const QString& key);
    // The panel as the last redraw left it.
    BoardPanel* _held_panel(const QString& key) const;
    // Gives a panel the redraw left behind the full refresh from its board's current row.
    void _catch_up(const QString& key) const;
    void _retire_dialog(const QString& key);
    // The size of the widest board panel, every flow row on one line.
    QSize _widest_panel() const;
    // The selected board's panel, else the empty page.
    QWidget* _page_of(const std::optional<QString>& key) const;
    // Brings `page` on screen.
    void _show_page(QWidget* page);
    void _note_status(const std::vector<RecordPtr>& records, const OrderedMap<QString, DevicePtr>& devices);
    void _show_update_line(const OrderedMap<QString, RecordPtr>& by_key);

    // Firmware updates (main_window_update.cpp, main_window_recovery.cpp, main_window_running.cpp).
    // A new flow through the factory, with the options every update shares: the supervisor's
    // port listing, the other running flows, the clock and the upload factory.
    std::shared_ptr<dfu::UpdateFlow> _make_flow(const FilePair& files, dfu::FlowOptions options);
    void _refuse_on_update_line(const QString& problem);
    // Closing (main_window_close.cpp): the warnings of the work a close would cut short.
    QStringList _close_warnings();
    std::optional<QString> _update_close_warning(const dfu::UpdateFlow& flow);
    std::optional<QString> _operation_close_warning(const QString& key);

    // Collaborators.
    std::shared_ptr<Supervisor> _supervisor;
    std::function<void(const QString&)> _log;
    std::function<bool(const QString&)> _confirm;
    std::function<std::optional<FilePair>()> _pick_files;
    std::function<std::optional<QString>(const std::vector<UnclaimedPort>&)> _pick_port;
    std::shared_ptr<SessionLog> _session;
    std::function<std::optional<QString>(const QString&)> _pick_save_path;
    std::function<void(const QString&, const QString&)> _notify;
    std::function<std::optional<UsbIdTexts>(const QString&, const std::optional<UsbIdTexts>&)> _pick_usb_id;
    dfu::UploadFactory _upload_factory;
    FlowFactory _make_flow_with;
    std::function<double()> _flow_clock;
    std::function<std::optional<QString>(const QString&, const QString&)> _pick_share_path;

    // Window state.
    std::vector<RunningUpdate> _updates;
    std::optional<QString> _bar_selection;
    bool _update_line_transient = false;
    std::optional<QString> _update_line_key;
    bool _update_line_failed = false;
    int _tick_failures = 0;
    QSet<FailureKey> _tick_failures_seen;
    int _passes = 0;  // nesting depth of ticks, steps and redraws under way

    // The core.
    StatusPollers _status;
    OperationRunners _operations;
    Devices _devices;
    std::unique_ptr<BoardController> _controller;

    // The board's views, by board key.
    OrderedMap<QString, BoardPanel*> _panels;
    // Panels whose last redraw, off screen, refreshed only their operation line.
    mutable QSet<QString> _stale_panels;
    OrderedMap<QString, QPointer<explorer::DetailsDialog>> _dialogs;
    QPointer<gui::ShareDialog> _share_dialog;
    OrderedMap<QString, forms::ConfigDialog*> _config_dialogs;
    OrderedMap<QString, forms::ListenerForm*> _listener_forms;

    std::shared_ptr<SettingsStore> _settings;
    bool _advanced = false;

    // Widgets.
    QLabel* _advanced_label = nullptr;
    ToggleSwitch* _advanced_toggle = nullptr;
    QLabel* _summary = nullptr;
    QLabel* _update_line = nullptr;
    QLabel* _fault_line = nullptr;
    QLabel* _empty = nullptr;
    BoardsSidebar* _sidebar = nullptr;
    QStackedWidget* _detail_stack = nullptr;
    QuietPage* _empty_page = nullptr;
    QLabel* _boards_title = nullptr;
    QScrollArea* _detail_scroll = nullptr;
    QVBoxLayout* _boards_layout = nullptr;
    gui::TrafficMonitor* _monitor = nullptr;
    bool _strip_sized = false;
    QWidget* _traffic_strip = nullptr;
    QSplitter* _split = nullptr;
    StatusBar* _status_bar = nullptr;
    QAction* _save_session_action = nullptr;
    QAction* _light_action = nullptr;
    QAction* _monitor_action = nullptr;
    QAction* _recovery = nullptr;
    QAction* _guide_action = nullptr;
    QAction* _spec_action = nullptr;
    QAction* _notices_action = nullptr;
    QAction* _about_action = nullptr;
    QMenuBar* _menu_bar = nullptr;
    QMenu* _file_menu = nullptr;
    QMenu* _options_menu = nullptr;
    QMenu* _help_menu = nullptr;
    QWidget* _chrome_box = nullptr;
    TitleBar* _title_bar = nullptr;
    bool _frameless = false;
    EdgeResizer* _resizer = nullptr;
    QTimer* _stepper = nullptr;
    QTimer* _timer = nullptr;
    QTimer* _later = nullptr;  // the deferred redraw of a change announced inside a pass
};

}  // namespace ostravel::window
