// The board panel's status line (one sentence of what the board last answered, its raw answer
// lines behind it) and the state row that shows it: the caption of the role's state, the detail
// beside the signal chip, and the chip's tooltip, where the status line is read.
//
// Readings are shown as the board sent them, escaped (shown_text) for display; the raw lines of
// the tooltip are escaped one by one. No reading behind the line holds the passphrase. Nothing
// is read from a board in DFU mode: a value it never gave shows as a dash, not "Reading…".

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/control/source_steps.h"
#include "ostravel/gui/panel/signal.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include <QComboBox>
#include <QLabel>

namespace strings = ostravel::strings;
using ostravel::Reading;
using ostravel::shown_text;
using strings::fill;

namespace {

// `coming` goes straight to Reading::display, so a caller passing false gets the wording for a
// value that will not arrive.
QString shown(const Reading& reading, bool coming)
{
    return shown_text(reading.display(coming));
}

// Raw lines keep the order in which the caller lists the readings, and a reading without any adds
// nothing. The pointers must not be null; both callers pass addresses of members of one live
// status.
QString tooltip_of(const std::vector<const Reading*>& readings)
{
    QStringList lines;
    for (const Reading* reading : readings) {
        for (const QString& line : reading->raw)
            lines << shown_text(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// `coming`: whether values not read yet may still come (Reading::display).
QString source_sentence(const ostravel::BoardStatus& status, const std::optional<qint64>& unseen, bool coming)
{
    using ostravel::panel::doubted;
    // The broadcast state and the name go through doubted(), which also gets the whole status and
    // `unseen`. The input and the list of inputs below are shown from their own reading alone.
    QString text = fill(strings::LINE_BROADCAST,
                        {{QStringLiteral("broadcast"), shown_text(doubted(status.broadcast, status, unseen, coming))},
                         {QStringLiteral("name"), shown_text(doubted(status.name, status, unseen, coming))}});
    if (const auto summary = ostravel::split_summary(status, coming))
        text += fill(strings::LINE_STREAMS, {{QStringLiteral("streams"), shown_text(*summary)}});
    text += fill(strings::LINE_INPUT, {{QStringLiteral("input"), shown(status.source, coming)}});
    text += fill(strings::LINE_AVAILABLE, {{QStringLiteral("inputs"), shown(status.inputs, coming)}});
    return text;
}

// Built in place for one call of sink_sentence and never kept, because `listening` and
// `joined_source_id` are references to the caller's values. It is filled by position, so the order
// of the fields matters: two swapped flags would still compile.
struct SinkFacts
{
    const QString& listening;
    bool listening_carried;
    const std::optional<QString>& joined_source_id;
    bool joined_with_code;
    bool coming;
};

QString sink_sentence(const ostravel::BoardStatus& status, const SinkFacts& facts)
{
    // Stays empty unless all three hold: the broadcast reading is no placeholder, its text is not
    // empty, and the status counts as streaming. A Sink that is not on the air therefore gets no
    // such sentence.
    QString still_broadcasting;
    if (!status.broadcast.placeholder && !status.broadcast.text.value_or(QString()).isEmpty() && status.streaming())
        still_broadcasting = fill(strings::LINE_STILL_BROADCASTING,
                                  {{QStringLiteral("broadcast"), shown(status.broadcast, facts.coming)},
                                   {QStringLiteral("name"), shown(status.name, facts.coming)}});

    bool confirmed = false;
    QString board_says;
    // With a floored sink state the whole board part is left out and `confirmed` stays false, so a
    // carried-over listening text keeps its unconfirmed note whatever the board last reported.
    if (!status.sink_state_floored) {
        const QString stored = status.sink_state.text.value_or(QString());
        // A stored word is shown as it is; only an empty or absent one falls back to display(),
        // which knows how to word a value that is still missing.
        const QString word = stored.isEmpty() ? shown(status.sink_state, facts.coming) : shown_text(stored);
        const std::optional<qint64> key = status.sink_state_key();
        QString hint;
        // The key is optional, and an empty one equals none of these numbers, so a state without a
        // number gets no hint. Streaming alone gives no hint either: the Sink must also have been
        // joined with a code.
        if (key == ostravel::NOMATCH_NUMBER)
            hint = QString::fromUtf8(strings::LINE_NO_MATCH_HINT);
        else if (key == ostravel::STOPPED_NUMBER)
            hint = QString::fromUtf8(strings::LINE_STOPPED_HINT);
        else if (key == ostravel::STREAMING_NUMBER && facts.joined_with_code)
            hint = QString::fromUtf8(strings::LINE_STREAMING_CODE_HINT);
        QString source;
        if (const auto reported = status.sink_found_source()) {
            // Without a joined id there is nothing to compare with. The reported source is then
            // mentioned only if the panel says the Sink is unjoined; with another listening text
            // it is left out, and nothing is confirmed.
            if (!facts.joined_source_id) {
                if (facts.listening == QString::fromUtf8(ostravel::UNJOINED))
                    source = fill(strings::LINE_UNJOINED_SOURCE, {{QStringLiteral("reported"), shown_text(*reported)}});
            } else if (ostravel::format_identifier(*reported) == ostravel::format_identifier(*facts.joined_source_id)) {
                // Both ids were compared after format_identifier, so two spellings that format
                // alike count as the same source. Agreement adds no words of its own; it only
                // removes the unconfirmed note.
                confirmed = true;
            } else {
                // A different source is named beside the joined one, and `confirmed` stays false.
                source = fill(strings::LINE_OTHER_SOURCE, {{QStringLiteral("reported"), shown_text(*reported)},
                                                           {QStringLiteral("joined"), shown_text(*facts.joined_source_id)}});
            }
        }
        board_says = fill(strings::LINE_BOARD,
                          {{QStringLiteral("word"), word}, {QStringLiteral("hint"), hint}, {QStringLiteral("source"), source}});
    }
    // For example, with a carried-over text and joined id A, a board reporting A gets no note,
    // while one reporting B or nothing gets it. A text that was not carried over never does.
    const QString unconfirmed =
        facts.listening_carried && !confirmed
            ? fill(strings::LINE_UNCONFIRMED, {{QStringLiteral("note"), QString::fromUtf8(ostravel::NOT_CONFIRMED)}})
            : QString();
    // For a Sink the status.source reading is worded as its output; source_sentence words the same
    // reading as the input.
    return fill(strings::LINE_LISTENING, {{QStringLiteral("listening"), facts.listening},
                                          {QStringLiteral("unconfirmed"), unconfirmed}}) +
           board_says + still_broadcasting +
           fill(strings::LINE_OUTPUT, {{QStringLiteral("output"), shown(status.source, facts.coming)}}) +
           fill(strings::LINE_AVAILABLE, {{QStringLiteral("inputs"), shown(status.inputs, facts.coming)}});
}

}  // namespace

// Relies on _in_dfu and _advanced being set earlier in the refresh, and must run before
// _update_state_row, which copies this label's text and tooltip into the chip's tooltip.
void BoardPanel::_update_status(const Record& record, const ostravel::BoardStatus* status,
                                const std::optional<QString>& listening, const std::optional<qint64>& unseen,
                                bool listening_carried, const std::optional<QString>& joined_source_id,
                                bool joined_with_code)
{
    // A board that went away keeps the sentence of what it last answered; one never read has none.
    if (!status || (record.state != ostravel::BoardState::Connected && !status->known())) {
        _status.setText(QString());
        _status.setVisible(false);
        return;
    }
    // An absent `listening` marks the Source role. A Sink always has a text here, even when it has
    // joined nothing.
    if (!listening) {
        _status.setText(source_sentence(*status, unseen, !_in_dfu));
        _status.setToolTip(tooltip_of({&status->broadcast, &status->name, &status->source, &status->inputs}));
    } else {
        _status.setText(
            sink_sentence(*status, {*listening, listening_carried, joined_source_id, joined_with_code, !_in_dfu}));
        // The sink state comes first because the Sink's sentence leans on it; the other readings
        // follow as for a Source.
        _status.setToolTip(
            tooltip_of({&status->sink_state, &status->broadcast, &status->name, &status->source, &status->inputs}));
    }
    // The label shows only in the advanced view, but its text is set either way, since the chip's
    // tooltip needs it.
    _status.setVisible(_advanced);
}

void BoardPanel::_update_state_row(const std::optional<QString>& listening, const ostravel::BoardStatus* status)
{
    const QString caption = QString::fromUtf8(listening ? strings::SINK_STATE_LABEL : strings::SOURCE_STATE_LABEL);
    if (_state_caption->text() != caption)
        _state_caption->setText(caption);

    QString detail;
    if (!listening) {
        // The name the board holds is board text: shown escaped, as the Sink's entry name is.
        const Reading* name = status ? &status->name : nullptr;
        // An empty, placeholder or unrecognised name gives no detail, so such an answer is never
        // quoted as if it were the broadcast's name.
        if (name && name->text && !name->text->isEmpty() && !name->unrecognised && !name->placeholder)
            detail = fill(strings::QUOTED, {{QStringLiteral("text"), shown_text(*name->text)}});
    } else if (_device && _device->started() == true) {
        // The detail takes the first that is there: the entry picked in the list, the list entry
        // matching the source the board found, that source's bare id, and last the name the Sink
        // was told to join. All of it needs started() to be exactly true; an unknown answer leaves
        // the detail empty.
        const std::optional<QString> found = status ? status->sink_found_source() : std::nullopt;
        std::optional<ostravel::Broadcast> entry = _picked();
        if (!entry)
            entry = _entry_for(found);
        if (entry)
            detail = fill(strings::QUOTED, {{QStringLiteral("text"), shown_text(entry->name)}});
        else if (found && !found->isEmpty())
            detail = shown_text(ostravel::format_identifier(*found));
        else if (const auto& target = _device->joined_target)
            detail = fill(target->second ? strings::TARGET_EXACT : strings::TARGET_PREFIX,
                          {{QStringLiteral("name"), target->first}});
    }
    if (_state_detail->text() != detail)
        _state_detail->setText(detail);
    ostravel::theme::style(_state_detail,
                           QStringLiteral("color: ") + ostravel::theme::colour(QStringLiteral("muted")) + QLatin1Char(';'));

    QStringList parts;
    // Empty parts are skipped, so the blank line between sentence and raw lines appears only when
    // both exist.
    for (const QString& part : {_status.text(), _status.toolTip()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString tip = ostravel::gui::plain_tip(parts.join(QStringLiteral("\n\n")));
    if (_chip->toolTip() != tip)
        _chip->setToolTip(tip);
}
