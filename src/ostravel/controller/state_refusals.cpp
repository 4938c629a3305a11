#include "ostravel/controller/state_refusals.h"

#include "ostravel/control/explore.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

std::optional<QString> explore_refusal(const RoleFacts& facts)
{
    return describe_explore_state_problem(facts.status, facts.listener);
}

// The role choice refuses no state of the board; only the role it is made in decides.
std::optional<QString> never_refused(const RoleFacts&)
{
    return std::nullopt;
}

enum class Role { Either, Source, Sink };

// The operations that a control refused by the board's state asks for, by their titles.
struct Asked
{
    const char* title;
    Role role;  // the role whose controls ask for it
    std::optional<QString> (*refusal)(const RoleFacts& facts);
};

constexpr Asked ASKED[] = {
    {strings::OP_START_BROADCAST, Role::Source, start_refusal},
    {strings::OP_STOP, Role::Source, stop_refusal},
    {strings::OP_START_SINK, Role::Sink, start_refusal},
    {strings::OP_STOP_SINK, Role::Sink, stop_refusal},
    {strings::OP_EXPLORE, Role::Either, explore_refusal},
    // The stop on the way to the Sink role is asked only of a Source: a Sink is chosen without
    // one. No state of the Source refuses it: the board's own answer to the stop tells whether
    // the broadcast is off the air better than a read that may be stale.
    {strings::OP_SWITCH_TO_LISTENER, Role::Source, never_refused},
};

}  // namespace

std::optional<QString> start_refusal(const RoleFacts& facts)
{
    if (facts.started != true)
        return std::nullopt;
    return text(facts.listener ? strings::SINK_ALREADY_STARTED : strings::ALREADY_ON_AIR);
}

std::optional<QString> stop_refusal(const RoleFacts& facts)
{
    if (facts.listener)
        return facts.started == false ? std::optional<QString>(text(strings::SINK_NOT_STARTED)) : std::nullopt;
    const BoardStatus* status = facts.status;
    if (!status)
        return std::nullopt;
    // A broadcast the board has just created and that was not read yet is not a missing one.
    const std::optional<qint64> state = status->broadcast_key();
    if (status->not_configured() && !facts.unseen)
        return text(strings::NO_BROADCAST_TO_STOP);
    if (state == STOPPED_NUMBER)
        return text(strings::ALREADY_STOPPED);
    if (state == IDLE_NUMBER)
        return text(strings::NO_BROADCAST_RUNNING);
    return std::nullopt;
}

std::optional<QString> retry_refusal(const QString& title, const RoleFacts& facts)
{
    for (const Asked& asked : ASKED) {
        if (title != text(asked.title))
            continue;
        // The other role's page does not have the control at all.
        if (asked.role == Role::Source && facts.listener)
            return strings::fill(text(strings::IN_OTHER_ROLE), {{QStringLiteral("role"), text(strings::ROLE_LISTENER)}});
        if (asked.role == Role::Sink && !facts.listener)
            return strings::fill(text(strings::IN_OTHER_ROLE), {{QStringLiteral("role"), text(strings::ROLE_SOURCE)}});
        return asked.refusal(facts);
    }
    return std::nullopt;
}

}  // namespace ostravel
