// Updating a board that already waits in DFU mode: from its panel when the supervisor knows it,
// or from the Options menu on any port no working board holds. Its DFU-mode port takes uploads
// and never an AT command, so the flow is told to upload straight to the port.
//
// Both roads meet in _start_recovery_flow. Every check comes before the first lasting effect,
// and the checks that judge the port (the running updates, whether the port still carries the
// board) run only after the last dialog, since ports come and go while the dialogs are open.
// A refusal goes to the board's runner while the supervisor knows the board, else to the
// update line.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/dfu/image_checks.h"
#include "ostravel/dfu/refusals.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace ostravel::window {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

QString with_device(const char* catalogue_text, const QString& device)
{
    return strings::fill(text(catalogue_text), {{QStringLiteral("device"), device}});
}

// How the port chooser names a free port.
QString port_label(const UnclaimedPort& port)
{
    const QString description = shown_text(port.description);
    if (port.is_dfu) {
        QString label = with_device(strings::DFU_PORT_BOARD, port.device);
        if (port.serial && !port.serial->isEmpty())
            label += strings::fill(text(strings::DFU_PORT_SERIAL), {{QStringLiteral("serial"), shown_text(*port.serial)}});
        if (!description.isEmpty())
            label += strings::fill(text(strings::DFU_PORT_DESCRIPTION), {{QStringLiteral("description"), description}});
        return label;
    }
    if (!description.isEmpty())
        return strings::fill(text(strings::DFU_PORT_OTHER),
                             {{QStringLiteral("device"), port.device}, {QStringLiteral("description"), description}});
    return port.device;
}

}  // namespace

void MainWindow::_refuse_on_update_line(const QString& problem)
{
    _show_on_update_line(strings::fill(text(strings::UPDATE_LINE_REFUSED), {{QStringLiteral("problem"), problem}}),
                         true);
    _redraw();
}

void MainWindow::_on_dfu_update(const QString& key)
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
        if (const auto refusal = dfu::describe_shared_refusal(key, true, _flows(), false))
            return refuse(*refusal);
        if (record->state != BoardState::InDfuMode)
            return refuse(text(strings::NOT_IN_DFU_MODE));
        if (!record->port || record->port->isEmpty())
            return refuse(text(strings::DFU_PORT_UNKNOWN));
        // A copy: the record is the supervisor's own and follows the board while dialogs are open.
        const QString device = *record->port;
        _start_recovery_flow(device, {key}, key);
    });
}

void MainWindow::_on_recovery_update()
{
    if (!_updates.empty())
        return;
    const std::vector<UnclaimedPort> offered = _supervisor->unclaimed_ports();
    const std::optional<QString> device = _pick_port(offered);
    if (!device || device->isEmpty())
        return;
    // The key the board on this port has in normal mode, which its serial number gives.
    std::set<QString> keys;
    for (const UnclaimedPort& port : offered) {
        if (port.device == *device && port.serial && !port.serial->isEmpty())
            keys.insert(serial_key(*port.serial));
    }
    std::optional<QString> board_key;
    for (const RecordPtr& record : _supervisor->boards()) {
        if (record->state == BoardState::InDfuMode && record->port == *device) {
            board_key = record->key;
            break;
        }
    }
    _start_recovery_flow(*device, keys, board_key);
}

std::optional<QString> MainWindow::_ask_dfu_port(const std::vector<UnclaimedPort>& ports)
{
    const QString title = text(strings::DFU_RECOVERY_TITLE);
    if (ports.empty()) {
        QMessageBox::information(this, title, text(strings::DFU_RECOVERY_NO_PORTS));
        return std::nullopt;
    }
    QStringList labels;
    for (const UnclaimedPort& port : ports)
        labels << port_label(port);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, title, text(strings::DFU_RECOVERY_WHICH_PORT), labels, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    const qsizetype index = labels.indexOf(chosen);
    if (index < 0)
        return std::nullopt;
    return ports[size_t(index)].device;
}

void MainWindow::_start_recovery_flow(const QString& device, const std::set<QString>& keys,
                                      const std::optional<QString>& board_key)
{
    const std::optional<FilePair> files = _pick_files();
    if (!files)
        return;
    const auto& [app, net] = *files;
    if (const auto problem = dfu::describe_pair_problem(app, net))
        return _refuse_on_update_line(*problem);
    if (const auto warning = dfu::describe_pair_warning(app, net)) {
        if (!_confirm(strings::fill(text(strings::CONFIRM_FILES), {{QStringLiteral("warning"), *warning}})))
            return;
    }
    if (!_confirm(strings::fill(text(strings::RECOVERY_UPDATE_WARNING),
                                {{QStringLiteral("device"), device},
                                 {QStringLiteral("app"), QFileInfo(app).fileName()},
                                 {QStringLiteral("net"), QFileInfo(net).fileName()}})))
        return;

    std::optional<QString> stale = dfu::describe_shared_refusal(board_key, board_key.has_value(), _flows(), false);
    if (!stale)
        stale = _describe_stale_dfu_port(device, board_key);
    if (stale) {
        // A board the supervisor no longer knows has no runner left to show the refusal.
        if (board_key && _record(*board_key)) {
            _operations.runner(*board_key)->refuse(text(strings::OP_UPDATE), *stale);
            _redraw();
            return;
        }
        return _refuse_on_update_line(*stale);
    }

    _supervisor->quarantine(device);
    for (const QString& key : keys)
        _controller->forget_membership(key);
    for (const RecordPtr& record : _supervisor->boards()) {
        if (record->port == device)
            _controller->forget_membership(record->key);
    }
    dfu::FlowOptions options;
    options.key = board_key;
    options.recovery_device = device;
    _updates.push_back({_make_flow(*files, std::move(options)), true});
    if (board_key)
        _update_line->clear();
    _redraw();
}

std::optional<QString> MainWindow::_describe_stale_dfu_port(const QString& device,
                                                            const std::optional<QString>& board_key) const
{
    std::optional<PortDescription> port;
    for (const PortDescription& listed : _supervisor->present_ports()) {
        if (listed.device == device) {
            port = listed;
            break;
        }
    }
    if (board_key) {
        const RecordPtr record = _record(*board_key);
        if (!record || record->state != BoardState::InDfuMode)
            return text(strings::DFU_NO_LONGER);
        if (record->port != device)
            return strings::fill(text(strings::DFU_PORT_MOVED), {{QStringLiteral("was"), device},
                                                                 {QStringLiteral("now"), record->port.value_or(QString())}});
        if (!port || !is_dfu_port(*port) || dfu::port_key(*port) != board_key)
            return text(strings::DFU_NO_LONGER);
        return std::nullopt;
    }
    if (!port)
        return with_device(strings::DFU_PORT_GONE, device);
    if (!is_usb_port(*port))
        return with_device(strings::DFU_PORT_NOT_USB, device);
    if (port_tier(*port) == EXACT_MATCH)
        return with_device(strings::DFU_PORT_NORMAL_MODE, device);
    for (const RecordPtr& record : _supervisor->boards()) {
        if (record->state == BoardState::InDfuMode && record->port == device)
            return with_device(strings::DFU_PORT_HAS_ENTRY, device);
    }
    return std::nullopt;
}

}  // namespace ostravel::window
