// The Sink side of the enabling pass: the found-broadcast list, refilled only when the scan
// result changed and never under the user's hands (popup open, typing), keeping the picked entry
// or the typed name; the field following a running Sink, and put back as it was once the Sink
// the user stopped no longer runs; Scan and Explore with their reasons; and the stream choice of
// the explored broadcast. It runs for every board, also while these controls are hidden.
//
// Selections made here are the pass's own: the box's change signals are held back while it
// writes, and the pass ends by bringing the target widgets and Start in line itself.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/control/scan.h"
#include "ostravel/control/stream_choices.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/found.h"
#include "ostravel/gui/panel/found_item.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <stdexcept>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;
namespace versions = ostravel::versions;
using ostravel::Broadcast;
using strings::fill;

using ostravel::panel::unavailable;
using ostravel::panel::set_tip;
using ostravel::panel::popup_open;

namespace {

std::vector<Broadcast> listed(const QComboBox* found)
{
    std::vector<Broadcast> shown;
    for (int row = 0; row < found->count(); ++row) {
        const QVariant data = found->itemData(row, Qt::UserRole);
        if (data.metaType() == QMetaType::fromType<Broadcast>())
            shown.push_back(*static_cast<const Broadcast*>(data.constData()));
    }
    return shown;
}

}  // namespace

void BoardPanel::_set_found_row(int row)
{
    const QSignalBlocker quiet(_found);
    _found->setCurrentIndex(row);
}

void BoardPanel::_update_sink_side(const panel::EnablingPass& pass)
{
    const versions::Firmware& firmware = pass.record.firmware;
    const bool listener = pass.is_listener;
    for (QWidget* widget : {static_cast<QWidget*>(_explore), static_cast<QWidget*>(_stream_caption),
                            static_cast<QWidget*>(_stream)})
        widget->setVisible(listener && _advanced);

    // Broadcasts one of this application's boards sends encrypted are marked so, whatever the
    // scan says; a change of that mark alone is a new list.
    const std::vector<Broadcast> found =
        ostravel::mark_own_encrypted(pass.operation.found(), _device ? _device->own_encrypted : QStringList());
    if (found != listed(_found) && !popup_open(_found) && !_typing())
        _refill_found(found);

    _scan->setEnabled(pass.editable);
    set_tip(_scan, pass.lock_reason ? unavailable(*pass.lock_reason) : QString::fromUtf8(strings::SCAN_TIP));

    const QString nothing_found = _nothing_found(pass.operation);
    const bool sink_locked = pass.locked && listener;
    _follow_sink(pass, sink_locked);
    _put_back_field(pass, sink_locked);

    const std::optional<Broadcast> chosen = _picked();
    const bool typed = _typed().has_value();
    _found->setEnabled(pass.editable);
    if (_found->isEditable()) {
        const QString tip = QString::fromUtf8(strings::FOUND_TIP_TYPED);
        const auto lead = [&tip](const QString& lead) {
            return fill(strings::FOUND_TIP_LEAD, {{QStringLiteral("lead"), lead}, {QStringLiteral("tip"), tip}});
        };
        set_tip(_found, found.empty() ? lead(nothing_found)
                        : chosen      ? lead(_found->itemData(_found->currentIndex(), Qt::DisplayRole).toString())
                                      : tip);
    } else {
        set_tip(_found, fill(strings::FOUND_TIP_PICK_ONLY,
                             {{QStringLiteral("tip"), found.empty() ? nothing_found : QString::fromUtf8(strings::FOUND_TIP)},
                              {QStringLiteral("clause"), versions::sink_name_floor_clause(firmware)}}));
    }
    _sync_target();

    std::optional<QString> explore_why;
    if (typed) {
        explore_why = QString::fromUtf8(strings::EXPLORE_TYPED_NAME);
    } else if (found.empty()) {
        explore_why = nothing_found;
    } else {
        const std::optional<QString> runner_refusal = pass.operation.refusal();
        const std::optional<QString> withheld =
            versions::predates(firmware, versions::LISTENER_FLOOR)
                ? std::optional<QString>(versions::sink_floor_clause(firmware, QString::fromUtf8(strings::FEATURE_INSPECTION)))
                : std::nullopt;
        // Only what the control refusal adds to the runner's own: the board being read.
        explore_why = panel::explore_reason(runner_refusal, withheld, chosen, pass.status, listener,
                                            runner_refusal ? std::nullopt : pass.refusal);
    }
    _explore->setEnabled(!explore_why);
    set_tip(_explore, explore_why && !explore_why->isEmpty() ? *explore_why : panel::EXPLORE_HINT());

    _offer_streams(pass, found, chosen, typed, nothing_found);
}

void BoardPanel::_refill_found(const std::vector<Broadcast>& found)
{
    const std::vector<Broadcast> shown = listed(_found);
    const std::optional<Broadcast> selected = _picked();
    const std::optional<QString> typed = _typed() ? std::optional<QString>(_found->currentText()) : std::nullopt;
    const QStringList labels = panel::found_labels(found);
    if (size_t(labels.size()) != found.size())
        throw std::logic_error("the found list and its labels differ in length");

    const QSignalBlocker quiet(_found);
    _found->clear();
    auto* model = qobject_cast<QStandardItemModel*>(_found->model());
    for (size_t i = 0; i < found.size(); ++i)
        model->appendRow(new panel::FoundItem(found[i], labels.at(qsizetype(i))));
    // A typed name survives every rescan exactly as typed; else the selection follows its
    // broadcast; else the box does as it does when rows arrive in an empty list (the first row).
    if (typed) {
        _found->setCurrentIndex(-1);
        _found->setEditText(*typed);
    } else if (const auto position = panel::found_position(found, selected, shown)) {
        _found->setCurrentIndex(*position);
    }
}

void BoardPanel::_follow_sink(const panel::EnablingPass& pass, bool sink_locked)
{
    if (!sink_locked || popup_open(_found))
        return;
    const std::optional<std::pair<QString, bool>> target =
        _found->isEditable() && _device ? _device->joined_target : std::nullopt;
    if (target) {
        const auto& [name, exact] = *target;
        if (_found->currentIndex() >= 0 || _found->currentText() != name) {
            const QSignalBlocker quiet(_found);
            _found->setCurrentIndex(-1);
            _found->setEditText(name);
        }
        if (_exact->isChecked() != exact) {
            const QSignalBlocker quiet(_exact);
            _exact->setChecked(exact);
        }
        return;
    }
    std::optional<QString> running = pass.status ? pass.status->sink_found_source() : std::nullopt;
    if (!running && _device)
        running = _device->joined_source_id;
    const int position = _position_for(running);
    if (position >= 0 && position != _found->currentIndex()) {
        _set_found_row(position);
    } else if (position < 0 && (_found->currentIndex() >= 0 || !_found->currentText().isEmpty())) {
        const QSignalBlocker quiet(_found);
        _found->setCurrentIndex(-1);
        if (_found->isEditable())
            _found->setEditText(QString());
    }
}

void BoardPanel::_put_back_field(const panel::EnablingPass& pass, bool sink_locked)
{
    // Once, at the first refresh after the Sink the user stopped no longer runs.
    if (_was_locked && !sink_locked && _field_at_stop) {
        const panel::FieldAtStop& field = *_field_at_stop;
        if (field.name && _found->isEditable()) {
            {
                const QSignalBlocker quiet(_found);
                _found->setCurrentIndex(-1);
                _found->setEditText(*field.name);
            }
            const QSignalBlocker quiet(_exact);
            _exact->setChecked(field.exact);
        } else if (field.entry) {
            const int position = _position_for(field.entry->source_id);
            if (position >= 0)
                _set_found_row(position);
        }
    }
    if (pass.started == false)
        _field_at_stop.reset();
    _was_locked = sink_locked;
}

void BoardPanel::_offer_streams(const panel::EnablingPass& pass, const std::vector<Broadcast>& found,
                                const std::optional<Broadcast>& chosen, bool typed, const QString& nothing_found)
{
    const versions::Firmware& firmware = pass.record.firmware;
    const bool config_floored = versions::predates(firmware, versions::SINK_CONFIG_FLOOR);
    const ostravel::ExploreAnswerPtr answer = pass.operation.explored();
    const bool about_chosen = answer && chosen && answer->subject.source_id == chosen->source_id;
    std::vector<ostravel::StreamChoice> choices;
    if (about_chosen && answer->structure && !config_floored)
        choices = ostravel::stream_choices(*answer->structure);

    QStringList labels;
    for (const ostravel::StreamChoice& choice : choices)
        labels << choice.label;
    if (labels != stream_options() && !popup_open(_stream)) {
        _stream->clear();
        auto* model = qobject_cast<QStandardItemModel*>(_stream->model());
        for (size_t i = 0; i < choices.size(); ++i) {
            _stream->addItem(choices[i].label, QVariant::fromValue(choices[i]));
            if (!choices[i].selectable) {
                QStandardItem* item = model->item(int(i));
                item->setEnabled(false);
                item->setToolTip(QString::fromUtf8(strings::UNSELECTABLE_REASON));
            }
        }
        _stream->view()->setMinimumWidth(_stream->view()->sizeHintForColumn(0) + 24);
        _stream->setCurrentIndex(-1);
    }
    // A stream picked before the user changed the side or language by hand is no longer the one.
    if (_stream->currentIndex() >= 0 && _listener_form && !popup_open(_stream)) {
        const QVariant data = _stream->currentData();
        const auto* choice = data.metaType() == QMetaType::fromType<ostravel::StreamChoice>()
                                 ? static_cast<const ostravel::StreamChoice*>(data.constData())
                                 : nullptr;
        if (choice && !_listener_form->shows(choice->side, choice->language))
            _stream->setCurrentIndex(-1);
    }
    _stream->setEnabled(!choices.empty() && pass.editable);

    QString tip;
    if (config_floored)
        tip = unavailable(versions::sink_config_floor_clause(firmware));
    else if (typed)
        tip = QString::fromUtf8(strings::EXPLORE_TYPED_NAME);
    else if (found.empty())
        tip = nothing_found;
    else if (!about_chosen)
        tip = QString::fromUtf8(strings::STREAM_TIP_EXPLORE);
    else if (!answer->structure && !answer->raw.empty())
        tip = QString::fromUtf8(strings::STREAM_TIP_UNRECOGNISED);
    else if (!answer->structure)
        tip = QString::fromUtf8(strings::STREAM_TIP_NO_STRUCTURE);
    else if (!choices.empty())
        tip = QString::fromUtf8(strings::STREAM_TIP_CHOOSE);
    else
        tip = QString::fromUtf8(strings::STREAM_TIP_NONE);
    set_tip(_stream, tip);
}
