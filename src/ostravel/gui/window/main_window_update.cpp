// Starting the firmware update of a board connected in normal mode: refused when an update may
// not start now, else the two image files are asked for and checked, the user confirms, and the
// board's update flow is made and registered; the redraw steps it from then on.
//
// The dialogs run the event loop, so boards come, go and get busy while they are open: the
// refusals are judged again after the last one, against the board's record looked up afresh.
// A record that is gone or was replaced by another under the same key means the board left in
// between, and nothing is sent to it.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/dfu/image_checks.h"
#include "ostravel/dfu/refusals.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace ostravel::window {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

// "application core" as the first word of a filter: "Application core".
QString capitalised(const QString& words)
{
    return words.left(1).toUpper() + words.mid(1).toLower();
}

}  // namespace

std::shared_ptr<dfu::UpdateFlow> MainWindow::_make_flow(const FilePair& files, dfu::FlowOptions options)
{
    // The flow asks for the other running flows while it runs; it is not among them itself, and
    // it may outlive the window in a caller's hands.
    const auto made = std::make_shared<std::weak_ptr<dfu::UpdateFlow>>();
    const QPointer<MainWindow> window(this);
    options.others = [window, made] {
        dfu::UpdateFlows others;
        if (!window)
            return others;
        const std::shared_ptr<dfu::UpdateFlow> self = made->lock();
        for (const auto& flow : window->_flows()) {
            if (flow != self)
                others.push_back(flow);
        }
        return others;
    };
    options.present_ports = [supervisor = _supervisor] { return supervisor->present_ports(); };
    if (_flow_clock)
        options.clock = _flow_clock;
    if (_upload_factory)
        options.upload_factory = _upload_factory;
    std::shared_ptr<dfu::UpdateFlow> flow =
        _make_flow_with ? _make_flow_with(files.first, files.second, std::move(options))
                        : std::make_shared<dfu::UpdateFlow>(files.first, files.second, std::move(options));
    *made = flow;
    return flow;
}

void MainWindow::_on_update(const QString& key)
{
    _handled([&] {
        const RecordPtr record = _record(key);
        if (!record)
            return;
        const RunnerPtr runner = _operations.runner(key);
        const auto refuse = [&](const QString& reason) {
            runner->refuse(text(strings::OP_UPDATE), reason);
            _redraw();
        };
        if (const auto refusal = dfu::describe_update_refusal(*record, *runner, _flows()))
            return refuse(*refusal);

        const std::optional<FilePair> files = _pick_files();
        if (!files)
            return;
        const auto& [app, net] = *files;
        if (const auto problem = dfu::describe_pair_problem(app, net))
            return refuse(*problem);
        if (const auto warning = dfu::describe_pair_warning(app, net)) {
            if (!_confirm(strings::fill(text(strings::CONFIRM_FILES), {{QStringLiteral("warning"), *warning}})))
                return;
        }
        const BoardStatuses statuses = _statuses();
        const auto* status = statuses.find(key);
        const QString board = board_display_name(*record, status ? status->get() : nullptr);
        if (!_confirm(strings::fill(text(strings::UPDATE_WARNING), {{QStringLiteral("board"), shown_text(board)},
                                                                    {QStringLiteral("app"), QFileInfo(app).fileName()},
                                                                    {QStringLiteral("net"), QFileInfo(net).fileName()}})))
            return;

        // After the last dialog: the board as it is now.
        const RecordPtr now = _record(key);
        if (!now)
            return _refuse_on_update_line(text(strings::UPDATE_BOARD_WENT_AWAY));
        if (now != record) {
            _operations.runner(key)->refuse(text(strings::OP_UPDATE), text(strings::UPDATE_BOARD_WENT_AWAY));
            _redraw();
            return;
        }
        if (const auto refusal = dfu::describe_update_refusal(*record, *runner, _flows()))
            return refuse(*refusal);

        _controller->forget_membership(key);
        dfu::FlowOptions options;
        options.key = key;
        options.stable_identity = record->stable_identity;
        options.worker = dfu::flow_worker(record->worker);
        options.board_device = record->port;
        options.firmware = record->firmware;
        const std::shared_ptr<dfu::UpdateFlow> flow = _make_flow(*files, std::move(options));
        _supervisor->begin_update(key);
        _updates.push_back({flow, false});
        _sync_hold();
        _update_line->clear();
        _redraw();
    });
}

std::optional<FilePair> MainWindow::_ask_update_files()
{
    struct Choice {
        const char* slot;
        const char* pattern;
        const char* step;
        const char* explanation;
    };
    const Choice choices[] = {
        {strings::UPDATE_APP_SLOT, dfu::APP_CORE_PATTERN, strings::UPDATE_STEP_1, strings::UPDATE_APP_EXPLANATION},
        {strings::UPDATE_NET_SLOT, dfu::NET_CORE_PATTERN, strings::UPDATE_STEP_2, strings::UPDATE_NET_EXPLANATION},
    };
    QString folder;
    QStringList paths;
    for (const Choice& choice : choices) {
        const QString slot = text(choice.slot);
        const QString pattern = text(choice.pattern);
        const QString step = text(choice.step);
        const QString title =
            strings::fill(text(strings::UPDATE_FILE_TITLE), {{QStringLiteral("slot"), slot}, {QStringLiteral("step"), step}});
        const QString explanation = strings::fill(text(choice.explanation), {{QStringLiteral("pattern"), pattern}});
        if (QMessageBox::information(this, title, explanation, QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return std::nullopt;
        const QString caption = strings::fill(
            text(strings::UPDATE_FILE_BROWSE_TITLE),
            {{QStringLiteral("slot"), slot}, {QStringLiteral("step"), step}, {QStringLiteral("pattern"), pattern}});
        const QString filters = strings::fill(text(strings::UPDATE_FILE_FILTERS),
                                              {{QStringLiteral("slot"), capitalised(slot)}, {QStringLiteral("pattern"), pattern}});
        const QString path = QFileDialog::getOpenFileName(this, caption, folder, filters);
        if (path.isEmpty())
            return std::nullopt;
        paths << path;
        folder = QFileInfo(path).absolutePath();
    }
    return FilePair{paths[0], paths[1]};
}

QPushButton* MainWindow::update_button(const QString& key) const
{
    BoardPanel* shown = panel(key);
    return shown ? shown->fw_update : nullptr;
}

QPushButton* MainWindow::dfu_button(const QString& key) const
{
    return update_button(key);
}

}  // namespace ostravel::window
