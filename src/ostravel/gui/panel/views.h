#pragma once
// What the board panel reads of a board's operation runner and of a running firmware update,
// as two narrow read-only views, so that the panel's rules can be driven by stand-ins in tests
// and by the real runner and update flow in the program:
//
//   RunnerView   the runner's refusals for one board, its progress and last outcome, the retry
//                offer and what it would run, the unsaved and restart flags, the stored USB
//                identifiers, and what its scans and explores left (found list, scanned flag,
//                explored answer)
//   UpdateView   the update's progress line, its short brief and its report once ended
//
// RunnerLens and FlowLens are the views of the real objects; a lens only reads, holds what it
// reads by reference, and lives no longer than one refresh. GUI thread only.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"
#include "ostravel/control/runner.h"
#include "ostravel/control/worker_channel.h"
#include "ostravel/status/record.h"

#include <QString>

#include <optional>
#include <vector>

namespace ostravel::dfu {
class UpdateFlow;
struct UpdateReport;
}  // namespace ostravel::dfu

namespace ostravel::panel {

class RunnerView
{
public:
    virtual ~RunnerView() = default;
    // Why no operation may start on the board now: one running, or the board not connected.
    virtual std::optional<QString> refusal() const = 0;
    // The refusal, or that the board is being read (the status's `refreshing`).
    virtual std::optional<QString> control_refusal(const BoardStatus* status) const = 0;
    // "Title: doing…" of the running step; absent while nothing runs.
    virtual std::optional<QString> progress() const = 0;
    // The running operation's note; empty while nothing runs.
    virtual QString note() const = 0;
    // The last outcome; null before any.
    virtual const Outcome* outcome() const = 0;
    virtual bool retry_offered() const = 0;
    // The title of the operation a retry would run again; absent while none is on offer.
    virtual std::optional<QString> retry_title() const = 0;
    virtual bool unsaved() const = 0;
    virtual bool awaiting_restart() const = 0;
    virtual std::optional<UsbIds> usb_id_stored() const = 0;
    // The broadcasts of the last finished scan, in answer order.
    virtual const std::vector<Broadcast>& found() const = 0;
    virtual bool scanned() const = 0;
    virtual ExploreAnswerPtr explored() const = 0;
};

class UpdateView
{
public:
    virtual ~UpdateView() = default;
    // The phase sentence while the update runs; absent once it has ended.
    virtual std::optional<QString> progress() const = 0;
    virtual QString brief() const = 0;
    // How it ended; null while it runs.
    virtual const dfu::UpdateReport* report() const = 0;
};

// The real runner, seen for one board as its record shows it on this refresh.
class RunnerLens final : public RunnerView
{
public:
    RunnerLens(const OperationRunner& runner, BoardLink link) : _runner(runner), _link(std::move(link)) {}
    template <class Record>
    RunnerLens(const OperationRunner& runner, const Record& record)
        : RunnerLens(runner, board_link(record.key, to_text(record.state), record.worker))
    {
    }

    std::optional<QString> refusal() const override { return _runner.refusal(_link); }
    std::optional<QString> control_refusal(const BoardStatus* status) const override
    {
        return _runner.control_refusal(_link, status);
    }
    std::optional<QString> progress() const override { return _runner.progress(); }
    QString note() const override { return _runner.operation() ? _runner.operation()->note : QString(); }
    const Outcome* outcome() const override { return _runner.outcome().get(); }
    bool retry_offered() const override { return _runner.retry_offered(); }
    std::optional<QString> retry_title() const override { return _runner.retry_title(); }
    bool unsaved() const override { return _runner.unsaved(); }
    bool awaiting_restart() const override { return _runner.awaiting_restart(); }
    std::optional<UsbIds> usb_id_stored() const override { return _runner.usb_id_stored(); }
    const std::vector<Broadcast>& found() const override { return _runner.found(); }
    bool scanned() const override { return _runner.scanned(); }
    ExploreAnswerPtr explored() const override { return _runner.explored(); }

private:
    const OperationRunner& _runner;
    BoardLink _link;
};

// The real firmware update flow.
class FlowLens final : public UpdateView
{
public:
    explicit FlowLens(const dfu::UpdateFlow& flow) : _flow(flow) {}

    std::optional<QString> progress() const override;
    QString brief() const override;
    const dfu::UpdateReport* report() const override;

private:
    const dfu::UpdateFlow& _flow;
};

}  // namespace ostravel::panel
