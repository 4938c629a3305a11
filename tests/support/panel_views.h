#pragma once
// Stand-ins for what a board panel reads of a board's runner and of a firmware update: every
// answer is a field the test sets. A new StandInRunner refuses nothing, runs nothing and has
// found nothing; its control refusal adds the being-read sentence to its refusal exactly as the
// real runner does.

#include "ostravel/dfu/report.h"
#include "ostravel/gui/panel/views.h"
#include "ostravel/strings.h"

#include <memory>
#include <optional>
#include <vector>

namespace ostravel::test {

struct StandInRunner : panel::RunnerView
{
    std::optional<QString> refused;
    std::optional<QString> running;  // the progress line
    QString running_note;
    OutcomePtr last;
    bool retry = false;
    std::optional<QString> retry_of;  // the title of the operation a retry would run
    bool changed = false;  // unsaved
    bool restarting = false;
    std::optional<UsbIds> stored;
    std::vector<Broadcast> heard;
    bool has_scanned = false;
    ExploreAnswerPtr answer;

    std::optional<QString> refusal() const override { return refused; }
    std::optional<QString> control_refusal(const BoardStatus* status) const override
    {
        if (!refused && status && status->refreshing)
            return QString::fromUtf8(strings::READING_THE_BOARD);
        return refused;
    }
    std::optional<QString> progress() const override { return running; }
    QString note() const override { return running ? running_note : QString(); }
    const Outcome* outcome() const override { return last.get(); }
    bool retry_offered() const override { return retry && !running; }
    std::optional<QString> retry_title() const override { return retry_offered() ? retry_of : std::nullopt; }
    bool unsaved() const override { return changed; }
    bool awaiting_restart() const override { return restarting; }
    std::optional<UsbIds> usb_id_stored() const override { return stored; }
    const std::vector<Broadcast>& found() const override { return heard; }
    bool scanned() const override { return has_scanned; }
    ExploreAnswerPtr explored() const override { return answer; }
};

struct StandInUpdate : panel::UpdateView
{
    std::optional<QString> phase;  // the progress line; absent once ended
    QString short_text;
    std::optional<dfu::UpdateReport> ended;

    std::optional<QString> progress() const override { return phase; }
    QString brief() const override { return short_text; }
    const dfu::UpdateReport* report() const override { return ended ? &*ended : nullptr; }
};

}  // namespace ostravel::test
