// The board panel's request slots: each turns a user's act into one request signal carrying the
// board key, with the value it needs read from the panel's fields at that moment. The panel
// checks nothing here beyond what decides the request's value: enabling is the refresh's work.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/control/source_steps.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/versions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Returns a copy only if the variant holds exactly a T. QVariant::value would turn an empty or
// foreign variant into a default T, which callers could not tell from a real entry. The metatype
// check is also what makes the cast below valid.
template <class T>
std::optional<T> held(const QVariant& data)
{
    if (data.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return *static_cast<const T*>(data.constData());
}

}  // namespace

std::optional<ostravel::Broadcast> BoardPanel::_picked() const
{
    // The index is -1 when no entry is chosen, which includes a typed name in the editable list.
    if (_found->currentIndex() < 0)
        return std::nullopt;
    return held<ostravel::Broadcast>(_found->currentData(Qt::UserRole));
}

// Gathers what a Start would use from the fields as they stand. It is empty only without a device;
// a form that does not exist leaves its settings at the config's defaults.
std::optional<ostravel::panel::RoleConfig> BoardPanel::role_config() const
{
    if (!_device)
        return std::nullopt;
    if (!_device->is_listener()) {
        ostravel::SourceConfig config(_broadcast_name->text().trimmed());
        if (_mode->currentIndex() >= 0)
            config.split = _mode->currentData().toBool();
        if (_settings_form) {
            const auto chosen = _settings_form->settings();
            config.preset = chosen.preset;
            config.encrypted = chosen.encrypted;
            config.code = chosen.code;
            config.identifier = chosen.identifier;
            config.languages = chosen.languages;
            config.names = chosen.names;
        }
        return config;
    }
    // A typed name always wins over a list entry, and the exact flag never travels without one.
    const std::optional<QString> typed = _typed();
    ostravel::SinkConfig config(typed ? std::nullopt : _picked());
    if (_listener_form) {
        const auto chosen = _listener_form->settings();
        config.location = chosen.location;
        config.language = chosen.language;
    }
    // The name is trimmed by _typed. For example, "  Hall  " with the exact box ticked gives the
    // name "Hall" and exact true, while blanks alone give no name and exact false.
    config.name = typed;
    config.exact = typed.has_value() && _exact->isChecked();
    // The code field is read only while a code is offered, so text left in it does not travel with
    // an unencrypted entry.
    if (_code_offered())
        config.code = _sink_code->text();
    return config;
}

std::optional<QString> BoardPanel::_typed() const
{
    // With an entry selected, the text in the box is that entry's label and not something the user
    // typed.
    if (!_found->isEditable() || _found->currentIndex() >= 0)
        return std::nullopt;
    const QString typed = _found->currentText().trimmed();
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

bool BoardPanel::_typing() const
{
    return _found->isEditable() && _found->currentIndex() < 0 && _found->lineEdit() && _found->lineEdit()->hasFocus();
}

// The checks go from the firmest to the loosest: the role, then firmware for which encryption is
// withheld, then the picked entry's own flag. With no entry picked, an editable list still offers
// the code, because a typed name does not tell whether its broadcast is encrypted.
bool BoardPanel::_code_offered() const
{
    if (!_device || !_device->is_listener())
        return false;
    if (ostravel::versions::encryption_withheld(_device->record->firmware))
        return false;
    if (const auto picked = _picked())
        return picked->encrypted;
    return _found->isEditable();
}

int BoardPanel::_position_for(const std::optional<QString>& source_id) const
{
    if (!source_id || source_id->trimmed().isEmpty())
        return -1;
    // Both sides are formatted before comparing, so the id's spelling does not matter. Rows that
    // hold no Broadcast are passed over, and of several equal ids the first row wins.
    const QString wanted = ostravel::format_identifier(*source_id);
    for (int row = 0; row < _found->count(); ++row) {
        const auto entry = held<ostravel::Broadcast>(_found->itemData(row, Qt::UserRole));
        if (entry && ostravel::format_identifier(entry->source_id) == wanted)
            return row;
    }
    return -1;
}

std::optional<ostravel::Broadcast> BoardPanel::_entry_for(const std::optional<QString>& source_id) const
{
    const int row = _position_for(source_id);
    if (row < 0)
        return std::nullopt;
    return held<ostravel::Broadcast>(_found->itemData(row, Qt::UserRole));
}

void BoardPanel::_emit_board_name()
{
    // Trimmed just as _update_board_name trims it before checking, so the name sent is the one
    // that was judged.
    emit board_name_requested(key, _label->text().trimmed());
}

void BoardPanel::_emit_update()
{
    // The flag dates from the last refresh, as does the button's tip, so the request agrees with
    // what the button offered.
    if (_in_dfu)
        emit dfu_requested(key);
    else
        emit update_requested(key);
}

void BoardPanel::_emit_input_source(int position)
{
    const QVariant data = _input->itemData(position);
    if (!data.isValid())
        return;
    const int index = data.toInt();
    const std::optional<qint64> current = _device ? _device->input_index() : std::nullopt;
    // Choosing the input already in use asks for nothing: with current index 2, a row holding 2
    // returns here and a row holding 0 is requested. If the current input is unknown, the request
    // goes out.
    if (current && *current == index)
        return;
    emit input_source_requested(key, index);
}

void BoardPanel::_emit_start()
{
    const auto config = role_config();
    if (!config)
        return;
    // A new Start makes the field remembered at the last Stop obsolete. It is dropped only once
    // there is a config to send.
    _field_at_stop.reset();
    emit start_requested(key, *config);
}

void BoardPanel::_emit_sink_stop()
{
    // Remembered before the request, so the field can be shown again once the Sink has stopped.
    std::optional<std::pair<QString, bool>> target;
    std::optional<ostravel::Broadcast> started_on;
    if (_device) {
        target = _device->joined_target;
        started_on = _entry_for(_device->joined_source_id);
    }
    // What the Sink was really started on comes before what the field shows now: first the name it
    // was told to join with its exact flag, then the list entry of its joined source.
    if (target) {
        _field_at_stop = ostravel::panel::FieldAtStop{std::nullopt, target->first, target->second};
    } else if (started_on) {
        // An entry remembered this way carries no typed name, so its exact flag is false.
        _field_at_stop = ostravel::panel::FieldAtStop{started_on, std::nullopt, false};
    } else if (!_field_at_stop) {
        // The field itself is the last resort, read only if nothing is remembered yet. A second
        // Stop therefore does not replace the first memory with whatever the field shows by then.
        const auto entry = _picked();
        const auto name = _typed();
        if (entry || name)
            _field_at_stop = ostravel::panel::FieldAtStop{entry, name, _exact->isChecked()};
    }
    emit stop_requested(key);
}

void BoardPanel::_emit_role(int position)
{
    const QString role = _role->itemData(position).toString();
    if (!role.isEmpty())
        emit role_requested(key, role);
}

void BoardPanel::_emit_explore()
{
    // Exploring needs a Broadcast from the list; a typed name alone sends nothing.
    if (const auto broadcast = _picked())
        emit explore_requested(key, *broadcast);
}

void BoardPanel::_mode_chosen(int /*position*/)
{
    if (_device && _settings_form) {
        // The refusal the last refresh found is the one the form was refreshed with.
        const QVariant shape = _mode->currentData();
        // Hands the form the new mode at once instead of waiting for the next refresh. A mode
        // without data is passed as unknown, and a board not known to have started counts as not
        // started.
        _settings_form->update_from(ostravel::forms::FormBoard{_device->record->firmware, _refusal, _in_dfu},
                                    _device->status.get(), _device->started() == true,
                                    shape.isValid() ? std::optional<bool>(shape.toBool()) : std::nullopt);
    }
    _revalidate();
}

void BoardPanel::_choose_stream(int position)
{
    // A row without a StreamChoice, or one marked as not selectable, changes nothing. A valid one
    // is handed to the listener form and no request is sent.
    const auto choice = held<ostravel::StreamChoice>(_stream->itemData(position));
    if (!choice || !choice->selectable || !_listener_form)
        return;
    _listener_form->choose(choice->side, choice->language);
}
