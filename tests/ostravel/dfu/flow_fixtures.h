#pragma once
// What the update flow tests share: an upload the test moves by hand, and a rig that makes flows
// on a fake clock with a fake worker, a port listing the test edits and two image files, and
// drives a flow to any state.

#include "ostravel/dfu/flow.h"
#include "support/fake_worker.h"
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ostravel::dfu::UpdateState)
Q_DECLARE_METATYPE(ostravel::dfu::UpdateReport)

namespace ostravel::test {

// An upload that does nothing by itself: the test sets what the flow reads.
class FakeUpload final : public dfu::Upload
{
public:
    FakeUpload(QString device, QByteArray image, int number)
        : path(std::move(device)), image(std::move(image)), number(number), size(this->image.size())
    {
    }
    QString device() const override { return path; }
    qint64 total() const override { return size; }
    qint64 offset() const override { return at; }
    bool done() const override { return finished; }
    bool opened() const override { return open; }
    std::optional<QString> error() const override { return failure; }
    void abandon() override { ++abandons; }

    // Acknowledges the whole image.
    void complete()
    {
        open = true;
        at = size;
        finished = true;
    }

    QString path;
    QByteArray image;
    int number = 0;
    qint64 size = 0;
    qint64 at = 0;
    bool finished = false;
    bool open = false;
    std::optional<QString> failure;
    int abandons = 0;
};

inline const QString KEY = QStringLiteral("SER1");
inline const QString BOARD_PORT = QStringLiteral("/dev/ttyACM0");
inline const QString DFU_DEVICE = QStringLiteral("/dev/ttyACM1");

inline dfu::BoardSeen seen(const QString& key, std::optional<QString> firmware,
                           BoardState state = BoardState::Connected, std::optional<QString> serial = std::nullopt,
                           std::optional<QString> port = std::nullopt)
{
    return {key, state, std::move(firmware), std::move(serial), std::move(port)};
}

struct FlowRig
{
    QTemporaryDir dir;
    QString app_path = dir.filePath(QStringLiteral("zb310-app-core.bin"));
    QString net_path = dir.filePath(QStringLiteral("zb310-net-core.bin"));
    QByteArray app = QByteArray("APP-IMAGE-").repeated(100);
    QByteArray net = QByteArray("NET-IMAGE-").repeated(50);
    double now = 500.0;
    std::vector<PortDescription> ports{exact_port(BOARD_PORT, KEY)};
    int listings = 0;  // how often the flow asked for the ports
    dfu::UpdateFlows others;
    std::vector<std::shared_ptr<FakeUpload>> uploads;
    std::shared_ptr<FakeWorker> worker = std::make_shared<FakeWorker>(BOARD_PORT);

    FlowRig()
    {
        write(app_path, app);
        write(net_path, net);
        worker->connect();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    // The normal path for the board SER1 on BOARD_PORT with firmware 1.2.0.
    dfu::FlowOptions options()
    {
        dfu::FlowOptions o;
        o.key = KEY;
        o.worker = dfu::flow_worker(worker);
        o.board_device = BOARD_PORT;
        o.firmware = QStringLiteral("1.2.0");
        o.present_ports = [this] {
            ++listings;
            return ports;
        };
        o.others = [this] { return others; };
        o.clock = [this] { return now; };
        o.upload_factory = [this](const QString& device, const QByteArray& image, int number) {
            uploads.push_back(std::make_shared<FakeUpload>(device, image, number));
            return uploads.back();
        };
        return o;
    }
    dfu::FlowOptions recovery_options(const QString& device = DFU_DEVICE)
    {
        dfu::FlowOptions o = options();
        o.worker = nullptr;
        o.board_device.reset();
        o.firmware.reset();
        o.recovery_device = device;
        return o;
    }
    std::shared_ptr<dfu::UpdateFlow> make(dfu::FlowOptions o)
    {
        return std::make_shared<dfu::UpdateFlow>(app_path, net_path, std::move(o));
    }
    std::shared_ptr<dfu::UpdateFlow> make() { return make(options()); }

    // "AT+DFU" answered OK: the board leaves its normal-mode port and the flow watches.
    void enter(dfu::UpdateFlow& flow)
    {
        worker->answer({}, QStringLiteral("OK"));
        flow.step(std::vector<dfu::BoardSeen>{});
        ports.erase(std::remove_if(ports.begin(), ports.end(),
                                   [](const PortDescription& p) { return p.device == BOARD_PORT; }),
                    ports.end());
    }
    // Made on `o`, entered, and the board's DFU-mode port found: the application core upload runs.
    // The port carries the board's serial number when its key is one.
    std::shared_ptr<dfu::UpdateFlow> uploading(dfu::FlowOptions o)
    {
        const std::optional<QString> serial = o.stable_identity ? o.key : std::nullopt;
        auto flow = make(std::move(o));
        enter(*flow);
        ports.push_back(dfu_port(DFU_DEVICE, serial));
        flow->step(std::vector<dfu::BoardSeen>{});
        return flow;
    }
    std::shared_ptr<dfu::UpdateFlow> uploading() { return uploading(options()); }
    // Completes the running upload of the application core, then that of the network core.
    void write_both(dfu::UpdateFlow& flow)
    {
        uploads.back()->complete();
        flow.step(std::vector<dfu::BoardSeen>{});
        uploads.back()->complete();
        flow.step(std::vector<dfu::BoardSeen>{});
    }
    // Ends the mandatory wait with `records` present at its end.
    void end_flash_wait(dfu::UpdateFlow& flow, const std::vector<dfu::BoardSeen>& records = {})
    {
        now += dfu::FLASH_WAIT_SECONDS;
        flow.step(records);
    }
    // Both images written and the mandatory wait over; the return is awaited.
    std::shared_ptr<dfu::UpdateFlow> returning(const std::vector<dfu::BoardSeen>& records = {})
    {
        auto flow = uploading();
        write_both(*flow);
        end_flash_wait(*flow, records);
        return flow;
    }
};

}  // namespace ostravel::test
