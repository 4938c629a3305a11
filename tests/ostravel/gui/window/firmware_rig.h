#pragma once
// A main window whose firmware updates a test drives: two image files on disk, pickers and a
// question callback that answer as the test says (and can change the world while a dialog is
// "open"), uploads the test moves by hand (FakeUpload) and a flow clock the test sets, so that
// no deadline costs any time. Boards are fake boards on pseudo-terminals; ports that are only
// listed (DFU-mode ports, ports of other vendors) are written to the port listing directly,
// since the program never opens them unless it uploads to them.

#include "ostravel/dfu/flow.h"
#include "ostravel/dfu/flow_fixtures.h"
#include "ostravel/gui/window/main_window.h"
#include "window_rig.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace ostravel::test {

// A port as the listing shows it, by identity.
inline FakePortInfo listed_port(const QString& device, std::optional<int> vid, std::optional<int> pid,
                                std::optional<QString> serial, std::optional<QString> description = std::nullopt)
{
    FakePortInfo port;
    port.device = device;
    port.vid = vid;
    port.pid = pid;
    port.serial = std::move(serial);
    port.description = std::move(description);
    port.product.reset();
    port.manufacturer.reset();
    return port;
}

inline FakePortInfo bootloader_port(const QString& device, std::optional<QString> serial)
{
    return listed_port(device, DFU_VID, DFU_PID, std::move(serial), QStringLiteral("ZB310 bootloader"));
}

// A USB port of another vendor: neither the boards' normal-mode nor their DFU-mode identity.
inline FakePortInfo foreign_port(const QString& device)
{
    return listed_port(device, 0x1234, 0x0001, std::nullopt);
}

template <class Window = window::MainWindow>
class FirmwareRig
{
public:
    explicit FirmwareRig(int boards = 0, window::MainWindowOptions options = {})
    {
        write(app, QByteArray("APP-IMAGE-").repeated(64));
        write(net, QByteArray("NET-IMAGE-").repeated(32));
        files = window::FilePair{app, net};
        options.pick_files = [this]() -> std::optional<window::FilePair> {
            ++file_choices;
            if (during_files)
                during_files();
            return files;
        };
        options.confirm = [this](const QString& question) {
            questions << question;
            if (during_question && questions.size() == question_hook_at)
                during_question();
            return answers.isEmpty() || answers.takeFirst();
        };
        options.pick_port = [this](const std::vector<UnclaimedPort>& ports) {
            ++port_choices;
            offered = ports;
            return chosen_port;
        };
        options.upload_factory = [this](const QString& device, const QByteArray& image, int number) {
            uploads.push_back(std::make_shared<FakeUpload>(device, image, number));
            return uploads.back();
        };
        options.flow_clock = [this] { return now; };
        rig = std::make_unique<WindowRig<Window>>(boards, std::move(options));
    }

    Window& win() { return *rig->window; }
    std::shared_ptr<const BoardRecord> record(const QString& key) const
    {
        for (const auto& r : rig->supervisor->boards()) {
            if (r->key == key)
                return r;
        }
        return nullptr;
    }
    std::optional<BoardState> state(const QString& key) const
    {
        const auto r = record(key);
        return r ? std::optional<BoardState>(r->state) : std::nullopt;
    }
    // Lists exactly `ports` and ticks until `condition` holds.
    template <class Condition>
    bool relist(const std::vector<FakePortInfo>& ports, Condition condition)
    {
        rig->list.write(ports);
        return rig->tick_until(condition);
    }
    // The board's outcome message, or empty while it has none.
    QString outcome_message(const QString& key) const
    {
        const auto row = rig->window->devices().get(key);
        return row && row->runner->outcome() ? row->runner->outcome()->message : QString();
    }
    // Whether the supervisor held any of `devices` in quarantine: each is listed as a port of
    // another vendor, which lifts a quarantine (with a log line) at the second tick that no
    // update asserts it. Changes the listing for good.
    bool quarantined_any(const QStringList& devices)
    {
        std::vector<FakePortInfo> ports;
        for (const QString& device : devices)
            ports.push_back(foreign_port(device));
        rig->list.write(ports);
        rig->window->refresh();
        rig->window->refresh();
        for (const QString& device : devices) {
            if (!rig->supervision.filter(QStringLiteral("quarantine on ") + device + QStringLiteral(" lifted")).isEmpty())
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    QString app = dir.filePath(QStringLiteral("zb310-app-core.bin"));
    QString net = dir.filePath(QStringLiteral("zb310-net-core.bin"));
    std::optional<window::FilePair> files;
    int file_choices = 0;
    std::function<void()> during_files;
    QStringList questions;
    QList<bool> answers;  // taken in order; yes once they run out
    std::function<void()> during_question;
    int question_hook_at = 1;  // the question (counted from 1) during which during_question runs
    int port_choices = 0;
    std::vector<UnclaimedPort> offered;
    std::optional<QString> chosen_port;
    std::vector<std::shared_ptr<FakeUpload>> uploads;
    double now = 1000.0;
    std::unique_ptr<WindowRig<Window>> rig;

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

}  // namespace ostravel::test
