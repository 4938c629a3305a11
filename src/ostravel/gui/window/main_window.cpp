// The main window's construction and its inspection accessors.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/gui/chrome/chrome.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/toggle.h"
#include "ostravel/gui/widgets/watermark.h"
#include "ostravel/gui/window/about.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/settings_store.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/product.h"
#include "ostravel/strings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ostravel::window {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

}  // namespace

// The order of the steps matters. The controller needs the supervisor, the boards area reads
// `_advanced`, the splitter takes both finished panes, the menus use the actions, and the chrome
// box takes over the menu bar. The timers come last, so that no tick can meet a half-built window.
MainWindow::MainWindow(MainWindowOptions options)
    : QMainWindow(options.parent),
      _operations([this](const QString& line) { _log(line); }),
      _devices(nullptr, [this](const QString& line) { _log(line); })
{
    setWindowTitle(text(strings::WINDOW_TITLE));
    // The log lambdas above read `_log` only when a line arrives. This call fills it, and until
    // then it is an empty function whose call would throw.
    _take_collaborators(options);

    ControllerCallbacks callbacks;
    // Looked up at each question, so that a `_confirm` replaced later is the one asked.
    callbacks.confirm = [this](const QString& question) { return _confirm(question); };
    callbacks.log = [this](const QString& line) { _log(line); };
    callbacks.changed = [this] { _changed(); };
    // The controller is given the window's own device list, operations and supervisor to work on,
    // so this has to follow `_take_collaborators`, which sets `_supervisor`.
    _controller = std::make_unique<BoardController>(_devices, _operations, *_supervisor, std::move(callbacks));

    // Without a store from the caller the window makes its own, so `_settings` can be dereferenced
    // from here on.
    _settings = options.settings ? options.settings : std::make_shared<RunOnlySettings>();
    // Read before the boards area is built, because the switch there takes its first state from
    // this field.
    _advanced = read_bool(*_settings, QString::fromUtf8(ADVANCED_KEY));

    auto* boards_container = _build_boards_area();
    _build_traffic_strip();

    _split = new QSplitter(Qt::Vertical);
    _split->setObjectName(QStringLiteral("pageSplit"));
    // Dragging the handle cannot squeeze either pane down to nothing.
    _split->setChildrenCollapsible(false);
    _split->addWidget(boards_container);
    _split->addWidget(_traffic_strip);
    // When the window grows, the extra height goes to the traffic strip if it is shown; while the
    // strip is hidden, the boards area has the whole splitter.
    _split->setStretchFactor(0, 0);
    _split->setStretchFactor(1, 1);

    auto* page = new QVBoxLayout;
    page->addWidget(_split);
    auto* container = new QWidget;
    container->setLayout(page);
    setCentralWidget(container);

    _status_bar = new StatusBar;
    connect(_status_bar, &StatusBar::retry_requested, this, &MainWindow::_on_retry);
    setStatusBar(_status_bar);

    // The container must accept focus before it can be given it. It then holds the opening focus,
    // so no switch or entry starts out focused.
    boards_container->setFocusPolicy(Qt::StrongFocus);
    boards_container->setFocus();

    _build_actions();
    _build_menus();
    _build_chrome();
    _frameless = false;
    _resizer = new EdgeResizer(this);
    // Runs once the bars, the `_frameless` flag and the resizer are all in place.
    _apply_chrome();
    resize(_default_size());

    _build_timers();
    _timer->start(TICK_MS);
    // The timer first fires TICK_MS after its start; this direct call fills the window without
    // that wait.
    refresh();
}

MainWindow::~MainWindow() = default;

// Takes each collaborator from the options or falls back to the window's own version, mostly a
// dialog. Functions are moved out of `options`, so the constructor must not read those fields
// afterwards; `settings`, which it does read later, is left untouched. The fallback lambdas that
// open dialogs capture `this` and so must not outlive the window.
void MainWindow::_take_collaborators(MainWindowOptions& options)
{
    // Shared ownership: a supervisor handed in may also be in use by the caller.
    _supervisor = options.supervisor ? options.supervisor : std::make_shared<Supervisor>();
    // The fallback swallows lines, so code that logs need not check whether a log was given.
    _log = options.log ? std::move(options.log) : [](const QString&) {};
    _confirm = options.confirm ? std::move(options.confirm) : [this](const QString& q) { return _ask(q); };
    _pick_files = options.pick_files ? std::move(options.pick_files) : [this] { return _ask_update_files(); };
    _pick_port = options.pick_port ? std::move(options.pick_port)
                                   : [this](const std::vector<UnclaimedPort>& ports) { return _ask_dfu_port(ports); };
    _session = options.session;
    _pick_save_path = options.pick_save_path ? std::move(options.pick_save_path)
                                             : [this](const QString& name) { return _ask_save_path(name); };
    _notify = options.notify ? std::move(options.notify)
                             : [this](const QString& title, const QString& message) { _tell(title, message); };
    _pick_usb_id = options.pick_usb_id
                       ? std::move(options.pick_usb_id)
                       : [this](const QString& board, const std::optional<UsbIdTexts>& current) {
                             return _ask_usb_id(board, current);
                         };
    // These four, like `_session` above, get no fallback: what the caller left out stays unset,
    // and code that uses them has to allow for that.
    _upload_factory = options.upload_factory;
    _make_flow_with = options.make_flow;
    _flow_clock = options.flow_clock;
    _pick_share_path = options.pick_share_path;
}

// Builds the title row, the two message lines and the body with the sidebar and detail stack. The
// returned container has no parent yet; it gets one when the constructor adds it to the splitter.
QWidget* MainWindow::_build_boards_area()
{
    _advanced_label = new QLabel(text(strings::ADVANCED_SWITCH));
    _advanced_toggle = new ToggleSwitch;
    _advanced_toggle->setObjectName(QStringLiteral("advancedSwitch"));
    _advanced_toggle->setAccessibleName(text(strings::ADVANCED_SWITCH));
    _advanced_label->setToolTip(text(strings::ADVANCED_SWITCH_TIP));
    _advanced_toggle->setToolTip(text(strings::ADVANCED_SWITCH_TIP));
    // The stored state first, the handler after: building the window neither writes the
    // setting back nor redraws.
    _advanced_toggle->setChecked(_advanced);
    connect(_advanced_toggle, &ToggleSwitch::toggled, this, &MainWindow::_on_advanced);

    _summary = new QLabel;
    _update_line = new QLabel;
    _update_line->setWordWrap(true);
    _fault_line = new QLabel;
    _fault_line->setWordWrap(true);
    // Hidden explicitly, which is the state that `fault_line_shown` reads back.
    _fault_line->hide();
    _empty = new QLabel(text(strings::NO_BOARDS));
    // The update line can carry a board's name and the summary is ours, but both stay plain.
    for (QLabel* label : {_summary, _update_line, _fault_line, _empty})
        label->setTextFormat(Qt::PlainText);

    _sidebar = new BoardsSidebar;
    connect(_sidebar, &BoardsSidebar::board_selected, this, &MainWindow::_select_board);

    _detail_stack = new QStackedWidget;
    _empty_page = new QuietPage;
    _empty_page->setObjectName(QStringLiteral("boardArea"));
    auto* empty_box = new QVBoxLayout(_empty_page);
    // Spare height is shared one part above to two below: with 300 pixels to spare, the notice has
    // 100 above it and 200 beneath.
    empty_box->addStretch(1);
    empty_box->addWidget(_empty, 0, Qt::AlignHCenter);
    empty_box->addStretch(2);
    // The first page added to a stack becomes its current one, so the window opens on the empty
    // notice.
    _detail_stack->addWidget(_empty_page);

    _boards_title = new QLabel(text(strings::PAGE_TITLE));
    _boards_title->setObjectName(QStringLiteral("pageTitle"));
    auto* top = new QHBoxLayout;
    top->addWidget(_boards_title);
    top->addStretch(1);
    top->addWidget(_advanced_label);
    top->addSpacing(8);
    top->addWidget(_advanced_toggle);
    top->addSpacing(24);
    top->addWidget(_summary);

    _detail_scroll = new QScrollArea;
    _detail_scroll->setObjectName(QStringLiteral("detailScroll"));
    _detail_scroll->setWidget(_detail_stack);
    // The stack fills the scroll area when there is room, and scroll bars appear only when its
    // minimum size no longer fits.
    _detail_scroll->setWidgetResizable(true);
    _detail_scroll->setFrameShape(QFrame::NoFrame);

    auto* body = new QHBoxLayout;
    body->addWidget(_sidebar);
    // The sidebar has a fixed width, so all remaining width goes to the detail area.
    body->addWidget(_detail_scroll, 1);

    _boards_layout = new QVBoxLayout;
    _boards_layout->addLayout(top);
    _boards_layout->addWidget(_update_line);
    _boards_layout->addWidget(_fault_line);
    // Only the body stretches; the title row and message lines above keep their natural height.
    _boards_layout->addLayout(body, 1);

    auto* boards_container = new QWidget;
    boards_container->setLayout(_boards_layout);
    return boards_container;
}

// Builds the strip that holds the traffic monitor, parentless until the constructor puts it into
// the splitter.
void MainWindow::_build_traffic_strip()
{
    _monitor = new gui::TrafficMonitor;
    _strip_sized = false;
    _traffic_strip = new QWidget;
    _traffic_strip->setObjectName(QStringLiteral("trafficStrip"));
    auto* strip_box = new QVBoxLayout(_traffic_strip);
    strip_box->setContentsMargins(8, 4, 8, 4);
    strip_box->addWidget(_monitor);
    _traffic_strip->hide();
    // The monitor is hidden in its own right as well as through the strip, so showing the strip
    // alone does not bring it up: both have to be shown.
    _monitor->hide();
}

// Makes the actions that `_build_menus` places, so it must run first. The commands run their work
// inside `_handled`, while the two checkable actions call their handlers directly.
void MainWindow::_build_actions()
{
    _save_session_action = new QAction(text(strings::MENU_SAVE_SESSION), this);
    connect(_save_session_action, &QAction::triggered, this, [this] { _handled([this] { _on_save_session(); }); });

    _light_action = new QAction(text(strings::MENU_LIGHT_THEME), this);
    _light_action->setCheckable(true);
    // `toggled` also fires when code changes the check mark, so setting this action from the
    // program switches the theme too; setting the state it already has does nothing.
    connect(_light_action, &QAction::toggled, this, [this](bool checked) {
        _on_theme(checked ? QStringLiteral("mqt-light") : QStringLiteral("mqt"));
    });

    _monitor_action = new QAction(text(strings::MENU_AT_TRAFFIC), this);
    _monitor_action->setCheckable(true);
    connect(_monitor_action, &QAction::toggled, this, &MainWindow::_on_monitor_toggled);

    _recovery = new QAction(text(strings::MENU_DFU_RECOVERY), this);
    connect(_recovery, &QAction::triggered, this, [this] { _handled([this] { _on_recovery_update(); }); });

    _guide_action = new QAction(text(strings::MENU_USER_GUIDE), this);
    connect(_guide_action, &QAction::triggered, this, [this] { _handled([this] { open_guide(this); }); });
    _spec_action = new QAction(text(strings::MENU_AT_SPEC), this);
    connect(_spec_action, &QAction::triggered, this, [this] { _handled([this] { open_at_spec(this); }); });
    _notices_action = new QAction(text(strings::THIRD_PARTY_NOTICES), this);
    connect(_notices_action, &QAction::triggered, this, [this] { _handled([this] { open_notices(this); }); });

    _about_action = new QAction(
        strings::fill(text(strings::MENU_ABOUT), {{QStringLiteral("product"), text(product::APP_SHORT_NAME)}}), this);
    // On macOS this role lets Qt move the entry to the application menu, whatever its text.
    _about_action->setMenuRole(QAction::AboutRole);
    connect(_about_action, &QAction::triggered, this, [this] { _handled([this] { _on_about(); }); });
}

void MainWindow::_build_menus()
{
    // The one call of menuBar(): once the chrome box is the menu widget, asking again would
    // make a new bar in its place.
    _menu_bar = menuBar();
    _file_menu = _menu_bar->addMenu(text(strings::MENU_FILE));
    _file_menu->addAction(_save_session_action);
    _options_menu = _menu_bar->addMenu(text(strings::MENU_OPTIONS));
    _options_menu->addAction(_light_action);
    _options_menu->addAction(_monitor_action);
    _options_menu->addAction(_recovery);
    _help_menu = _menu_bar->addMenu(text(strings::MENU_HELP));
    _help_menu->addAction(_guide_action);
    _help_menu->addAction(_spec_action);
    _help_menu->addSeparator();
    _help_menu->addAction(_notices_action);
    _help_menu->addAction(_about_action);
}

// Stacks the title bar above the menu bar in one box and makes that box the window's menu widget.
// It needs the bar that `_build_menus` made.
void MainWindow::_build_chrome()
{
    _title_bar = new TitleBar(this);
    // A hidden widget takes no room in the layout, so the box is only as high as the menu bar
    // until the title bar is shown.
    _title_bar->hide();
    _chrome_box = new QWidget;
    auto* chrome_layout = new QVBoxLayout(_chrome_box);
    chrome_layout->setContentsMargins(0, 0, 0, 0);
    chrome_layout->setSpacing(0);
    chrome_layout->addWidget(_title_bar);
    // Moving the bar into the box takes it out of the window's layout first, so installing the
    // box as the menu widget leaves the bar and its menus alive.
    chrome_layout->addWidget(_menu_bar);
    setMenuWidget(_chrome_box);
}

// Creates the three timers without starting any. The constructor starts the repeating tick; the
// two single-shot timers run once for each start.
void MainWindow::_build_timers()
{
    _stepper = new QTimer(this);
    _stepper->setObjectName(QString::fromUtf8(STEPPER_NAME));
    _stepper->setSingleShot(true);
    connect(_stepper, &QTimer::timeout, this, &MainWindow::_step_operations);

    _timer = new QTimer(this);
    _timer->setObjectName(QString::fromUtf8(TICK_TIMER_NAME));
    connect(_timer, &QTimer::timeout, this, &MainWindow::refresh);

    _later = new QTimer(this);
    _later->setObjectName(QStringLiteral("deferredRedraw"));
    _later->setSingleShot(true);
    // An interval of zero fires as soon as control is back in the event loop. Starting the timer
    // several times before then restarts it, so a burst of requests ends in one redraw.
    _later->setInterval(0);
    connect(_later, &QTimer::timeout, this, [this] { _guarded([this] { _redraw(); }, false); });
}

// --- Inspection ---

QString MainWindow::summary_text() const
{
    return _summary->text();
}

QString MainWindow::update_line_text() const
{
    return _update_line->text();
}

QString MainWindow::update_line_style() const
{
    return _update_line->styleSheet();
}

QString MainWindow::fault_line_text() const
{
    return _fault_line->text();
}

QString MainWindow::fault_line_style() const
{
    return _fault_line->styleSheet();
}

bool MainWindow::fault_line_shown() const
{
    // Asks whether the line itself was hidden, not whether it is visible on screen, so the answer
    // holds even while the window has not been shown.
    return !_fault_line->isHidden();
}

bool MainWindow::empty_notice_visible() const
{
    // Compares pages of the stack, so it is true whenever the empty page is the current one, shown
    // on screen or not.
    return _detail_stack->currentWidget() == _empty_page;
}

bool MainWindow::is_running() const
{
    // Only the repeating tick counts as running; the single-shot timers have no say.
    return _timer->isActive();
}

QVBoxLayout* MainWindow::board_layout() const
{
    return _sidebar->entry_layout();
}

// Pairs each menu title with its entries in order. Texts come back as stored, including any "&"
// that marks a shortcut letter. The help menu gives four entries, since its separator is skipped.
std::vector<std::pair<QString, QStringList>> MainWindow::menu_texts() const
{
    std::vector<std::pair<QString, QStringList>> menus;
    for (QAction* action : _menu_bar->actions()) {
        QStringList entries;
        if (QMenu* menu = action->menu()) {
            for (QAction* entry : menu->actions()) {
                if (!entry->isSeparator())
                    entries << entry->text();
            }
        }
        // An action in the bar that opens no menu is still listed, with no entries.
        menus.emplace_back(action->text(), entries);
    }
    return menus;
}

}  // namespace ostravel::window
