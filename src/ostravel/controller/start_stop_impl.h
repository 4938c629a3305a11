/*
 * Turns the start form's settings into an operation on the board, or into a refusal that says why
 * not. A join runs through a fixed order: settle the target, validate, ask the user, forget the
 * old membership, start, and record the new join from the hook passed with the operation. Stopping
 * a listener drops its membership before the operation starts, while its role stays.
 */
#pragma once
// The controller's start and stop of a board's role (a Source's broadcast, a listener's join),
// and the three helpers the other actions share: name_conflict, listed and forget_membership.

#include "ostravel/controller/controller.h"

#include "ostravel/control/board_ops.h"
#include "ostravel/control/scan.h"
#include "ostravel/control/sink_ops.h"
#include "ostravel/control/sink_validation.h"
#include "ostravel/control/source_check.h"
#include "ostravel/control/source_start.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

namespace ostravel {

template <class Worker>
void BasicBoardController<Worker>::start(const QString& key, const StartSettings& settings)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    // At most one of these pointers is set, according to which kind of settings the form sent; the
    // kind must also match the row's present role.
    const auto* sink = std::get_if<SinkConfig>(&settings);
    const auto* source = std::get_if<SourceConfig>(&settings);
    if (row->is_listener() && sink) {
        _start_sink(row, *sink);
    } else if (!row->is_listener() && source) {
        _start_source(row, *source);
    } else {
        // The role changed while the form was open: say so rather than start nothing silently.
        _refuse(key, source ? strings::OP_START_BROADCAST : strings::OP_START_SINK,
                strings::ROLE_CHANGED_WHILE_OPEN);
    }
}

template <class Worker>
void BasicBoardController<Worker>::_start_source(const DevicePtr& row, const SourceConfig& settings)
{
    const QString& key = row->key;
    const versions::Firmware& firmware = row->record->firmware;
    const BoardStatus* status = row->status.get();
    auto problem = describe_source_problem(settings, firmware, status);
    // The conflict check runs only when the settings are otherwise valid and do give a name, so an
    // earlier problem is the one shown.
    if (!problem && gives_name(settings, status))
        problem = name_conflict(key, trim_white_space(settings.name));
    if (problem) {
        _refuse(key, strings::OP_START_BROADCAST, *problem);
        return;
    }
    // The validator refuses a board whose settings are unread, so the status is there.
    start_operation(key, start_source(settings, operations.runner(key)->instance(), *status, firmware));
}

template <class Worker>
void BasicBoardController<Worker>::_start_sink(const DevicePtr& row, const SinkConfig& asked)
{
    const QString& key = row->key;
    const versions::Firmware& firmware = row->record->firmware;
    const QString title = strings::OP_START_SINK;
    SinkConfig settings = asked;
    std::optional<Broadcast> chosen;
    // The presence of a name decides, not its content: an empty typed name still discards the
    // selection.
    if (settings.name) {
        settings.broadcast.reset();  // a typed name wins over a selection
    } else if (settings.broadcast) {
        chosen = listed(key, *settings.broadcast);
        if (!chosen) {
            _refuse(key, title, strings::NOT_LISTED);
            return;
        }
        // The listed entry replaces the form's copy, so validation and the operation work from
        // what the board's runner holds now.
        settings.broadcast = chosen;
    }
    if (const auto problem = describe_sink_problem(settings, firmware, row->status.get())) {
        _refuse(key, title, *problem);
        return;
    }
    // The typed name comes first, then the picked broadcast's; with neither the name is empty.
    const QString name = settings.name ? *settings.name : chosen ? chosen->name : QString();
    const QString question = strings::fill(strings::JOIN_WARNING, {{QStringLiteral("board"), _named(row)},
                                                                   {QStringLiteral("name"), shown_text(name)}});
    // Declining leaves the old join remembered, because nothing has been changed up to here.
    if (!_confirm(question))
        return;
    // An empty passphrase is stored as absent, so a join without one has a single form in the
    // memory.
    const std::optional<QString> code =
        settings.code && !settings.code->isEmpty() ? settings.code : std::nullopt;
    // The old membership goes before the operation starts, so until the hook records the new join
    // the board reads as unjoined.
    forget_membership(key);
    // A picked broadcast gives a source identifier and no exact; a typed name gives the reverse.
    // Typing "Hall" as the start of a name stores exact false and no identifier, and the listener
    // line then uses the prefix text.
    const std::optional<QString> source_id = chosen ? std::optional<QString>(chosen->source_id) : std::nullopt;
    const std::optional<bool> exact = settings.name ? std::optional<bool>(settings.exact) : std::nullopt;
    const std::shared_ptr<Roles> memory = devices.shared_roles();
    auto operation = std::make_shared<const Operation>(
        start_sink(settings, operations.runner(key)->instance(), row->status.get(), firmware));
    // The hook captures by value because the row and the settings may be gone when it runs.
    start_operation(key, std::move(operation), [memory, key, name, code, source_id, exact] {
        memory->record_join(key, name, code, source_id, exact);
    });
}

template <class Worker>
void BasicBoardController<Worker>::stop(const QString& key)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    if (row->is_listener()) {
        forget_membership(key);
        start_operation(key, std::make_shared<const Operation>(stop_sink()));
    } else {
        _begin(key, [](int instance) { return stop_broadcast(instance); });
    }
}

template <class Worker>
std::optional<QString> BasicBoardController<Worker>::name_conflict(const QString& key, const QString& name) const
{
    for (const DevicePtr& row : devices.rows()) {
        // The board itself is skipped so that it can start again under its own name; boards that
        // are away or unread cannot cause a conflict.
        if (row->key == key || !row->status || !row->connected())
            continue;
        QSet<QString> held = row->status->names_held();
        // A name a runner intends counts before any poll shows it. If board A is starting "Hall"
        // and its status does not hold that name yet, starting "Hall" on B is still refused.
        if (const auto& intended = row->runner->intended_name())
            held.insert(*intended);
        if (held.contains(name))
            return strings::fill(strings::NAME_TAKEN, {{QStringLiteral("board"), _named(row)}});
    }
    return std::nullopt;
}

template <class Worker>
std::optional<Broadcast> BasicBoardController<Worker>::listed(const QString& key, const Broadcast& broadcast) const
{
    const std::vector<Broadcast> found = operations.runner(key)->found();
    std::vector<const BoardStatus*> statuses;
    // The vector of shared pointers lasts only for this loop; the raw pointers stay valid
    // afterwards because the rows still hold the statuses.
    for (const auto& [each, status] : devices.statuses())
        statuses.push_back(status.get());
    for (const Broadcast& entry : mark_own_encrypted(found, own_encrypted_identifiers(statuses))) {
        // Only the identifier is compared, so an entry whose name or other details have changed
        // since the form was filled is still found.
        if (entry.source_id == broadcast.source_id)
            return entry;
    }
    return std::nullopt;
}

template <class Worker>
bool BasicBoardController<Worker>::forget_membership(const QString& key)
{
    // Worked out before the leave below, which clears both the join and the observed source. A
    // join with an empty name counts as well, since only its presence is tested.
    const bool had = roles().joined_to(key).has_value() || roles().observed(key);
    roles().record_leave(key);
    return had;
}

}  // namespace ostravel
