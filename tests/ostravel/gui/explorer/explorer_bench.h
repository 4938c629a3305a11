#pragma once
// One board for the stream explorer's tests: the window's view of a connected listener board
// on firmware 1.3.0, its operation runner on a fake command channel, and a status read
// through. Scans and explores are operations whose one step leaves what a real scan or explore
// leaves in the runner (its found list, its explored answer), answered at once.

#include "ostravel/control/runner.h"
#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/status/record.h"
#include "support/fake_channel.h"
#include "support/status_fixtures.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ostravel::test {

inline Broadcast heard(const QString& name, const QString& id, bool encrypted = false)
{
    return Broadcast(name, id, encrypted, QStringLiteral("C0:11:22:33:44:55"), QStringLiteral("1"),
                     QStringLiteral("0"));
}

inline ExploreAnswerPtr answer_for(const Broadcast& subject, int streams = 2)
{
    std::vector<std::optional<qint64>> locations;
    for (int s = 0; s < streams; ++s)
        locations.push_back(qint64(1) << (s % 2));
    const ExploredSubgroup subgroup(QStringLiteral("06,0000,0000"), QStringLiteral("eng"), locations);
    return std::make_shared<const ExploreAnswer>(subject, ExploredStructure(40000, {subgroup}),
                                                 std::vector<QString>{QStringLiteral("+PBSNKEXPLORE: PD,40000")});
}

struct ExplorerBench {
    std::shared_ptr<testing::FakeChannel> channel = std::make_shared<testing::FakeChannel>();
    explorer::ExplorerBoard board{QStringLiteral("SER1"),
                                  QStringLiteral("connected"),
                                  QStringLiteral("/dev/ttyACM0"),
                                  QStringLiteral("SER1"),
                                  QStringLiteral("1.3.0"),
                                  {QStringLiteral("1.3.0"), QStringLiteral("nRF5340 build 42")},
                                  {}};
    OperationRunner runner{{}, [] { return 0.0; }};
    BoardStatus status;
    bool with_status = true;
    bool listener = true;
    QStringList own_encrypted;

    ExplorerBench()
    {
        status.device_name = value(QStringLiteral("Stage left"));
        status.broadcast = value(QStringLiteral("IDLE"));
    }

    BoardLink link() const
    {
        return {board.key, board.state, board.state == QLatin1String("connected") ? channel : nullptr};
    }
    void refresh(explorer::DetailsDialog& dialog)
    {
        board.link = link();
        dialog.update_from(board, runner, with_status ? &status : nullptr, own_encrypted, listener);
    }

    // One step, "AT+TEST", whose progress reads "listening".
    static Step one_step()
    {
        return Step(QStringLiteral("one"), QStringLiteral("listening"), QStringLiteral("nothing"),
                    QStringLiteral("nothing"), [](const OpState&) { return QStringLiteral("AT+TEST"); });
    }
    void start(Operation operation)
    {
        runner.step(link());
        if (!runner.start(link(), std::make_shared<const Operation>(std::move(operation))))
            throw std::logic_error("the runner refused the test operation");
    }
    // Runs an operation of one step whose answer leaves `publish` under `key` in the runner's state.
    template <class Value>
    void run(const QString& title, const QString& key, Value publish)
    {
        Step step = one_step();
        step.absorb = [key, publish](const at::Response&, OpState& state) -> std::optional<QString> {
            state.set(key, publish);
            return std::nullopt;
        };
        Operation operation(title, {step});
        operation.changes = false;
        start(std::move(operation));
        channel->answer_ok();
        runner.step(link());
    }
    void scan(const std::vector<Broadcast>& found)
    {
        run(QStringLiteral("Scan for broadcasts"), QStringLiteral("found"), found);
    }
    void explore(const ExploreAnswerPtr& answer)
    {
        run(QStringLiteral("Explore a broadcast"), QStringLiteral("explored"), answer);
    }
    // Starts an operation that stays running until the test answers it.
    void start_running(const QString& title, const QString& note = {})
    {
        Operation operation(title, {one_step()});
        operation.note = note;
        start(std::move(operation));
    }
};

}  // namespace ostravel::test
