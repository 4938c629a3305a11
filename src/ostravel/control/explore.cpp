/*
 * Decides whether a broadcast can be explored and builds the operation that does it. The broadcast
 * travels in the operation's state: explore_broadcast stores it, explore_command turns it into the
 * AT command, and _absorb_explore joins it with the parsed answer and leaves the result under a
 * second key. The describe functions look first at the broadcast's fields, then at the board's
 * state. The builder does not call them, so a caller has to ask before it builds.
 */
#include "ostravel/control/explore.h"

#include "ostravel/at/protocol.h"
#include "ostravel/control/explore_parser.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <stdexcept>
#include <vector>

namespace ostravel {
namespace {

const QString SUBJECT = QStringLiteral("subject");
const QString EXPLORED = QStringLiteral("explored");
const QString EXPLORE_TAG = QStringLiteral("+PBSNKEXPLORE");
// What the board's error codes mean in answer to an explore.
constexpr int READ_TIMED_OUT = 116;    // ETIMEDOUT
constexpr int SOURCE_WENT_AWAY = 120;  // EALREADY

// The unread state is tested first because the other two flags are also false when nothing is
// known; without that order an unknown board would pass as idle.
std::optional<QString> state_problem(bool streaming, bool state_read, bool synced)
{
    if (!state_read)
        return QString(strings::EXPLORE_STATE_UNREAD);
    if (streaming)
        return QString(strings::EXPLORE_WHILE_BROADCASTING);
    if (synced)
        return QString(strings::EXPLORE_WHILE_LISTENING);
    return std::nullopt;
}

// Filled by position in board_facts: three bools in a changed order would still compile but mix up
// the sentences.
struct BoardFacts
{
    bool streaming = false;
    bool state_read = false;
    bool synced = false;
};

// A listener counts as read and not streaming whatever the status says, while being synced still
// comes from the status. With no status, a listener gives false, true, false and so no problem;
// any other board gives three times false and is reported as unread.
BoardFacts board_facts(const BoardStatus* status, bool listener)
{
    return BoardFacts{status && !listener && status->streaming(), listener || broadcast_state_read(status),
                      status && status->sink_synced()};
}

// Each value goes out as the scan gave it; an address the scan did not report cannot be sent.
QString explore_command(const OpState& state)
{
    const Broadcast& b = state.get<Broadcast>(SUBJECT);
    // Guards the dereferences below. describe_explore_problem reports the same three absences as a
    // sentence, so a caller that asked first does not meet this exception.
    if (!b.le_address || !b.le_address_type || !b.adv_set_id)
        throw std::invalid_argument("the broadcast to explore has no address");
    // Only the address is quoted. Identifier 123456, address AA, type 1 and set 0 give
    // AT+PBSNKEXPLORE=123456,"AA",1,0.
    return QStringLiteral("AT+PBSNKEXPLORE=") + b.source_id + QStringLiteral(",\"") + *b.le_address
        + QStringLiteral("\",") + *b.le_address_type + u',' + *b.adv_set_id;
}

// A number field goes out bare: it must read as a number and hold no double quote, which
// would shift the command's quoting (int_field itself passes over quotes at the ends).
bool sendable_number(const QString& field)
{
    if (field.contains(u'"'))
        return false;
    try {
        // The number itself is dropped; what counts is whether the call throws, since the field
        // goes out as written.
        at::int_field(field);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace

Operation explore_broadcast(const Broadcast& broadcast)
{
    Step step(QStringLiteral("Explore"), strings::fill(strings::DOING_EXPLORE, {{"broadcast", broadcast.display()}}),
              strings::NOTHING_CHANGED_ON_BOARD, strings::UNKNOWN_EXPLORE, explore_command);
    step.absorb = _absorb_explore;
    step.timeout = EXPLORE_TIMEOUT;
    step.refusals = {{READ_TIMED_OUT, strings::EXPLORE_TIMED_OUT},
                     {SOURCE_WENT_AWAY, strings::EXPLORE_SOURCE_WENT_AWAY}};

    Operation operation(strings::OP_EXPLORE, {step});
    // Exploring only listens, so success must not mark the board as changed, and there is nothing
    // to read again.
    operation.changes = false;
    operation.rereads = REREADS_NOTHING;
    operation.note = strings::EXPLORE_NOTE;
    // Both the command and the absorb function fetch this as a Broadcast, so the key and the type
    // must stay the same in all three places.
    operation.state.set(SUBJECT, broadcast);
    return operation;
}

// Never fails the step: an answer that does not make a whole structure is still stored, with the
// structure absent and the raw lines kept for display.
std::optional<QString> _absorb_explore(const at::Response& response, OpState& state)
{
    std::vector<QString> raw;
    // Keeps the tagged lines in their order; the parser below gets the full answer, not this
    // selection.
    for (const QString& line : response.lines) {
        if (line.startsWith(EXPLORE_TAG))
            raw.push_back(line);
    }
    state.set(EXPLORED, std::make_shared<const ExploreAnswer>(state.get<Broadcast>(SUBJECT),
                                                            parse_explore_results(response.lines), raw));
    return std::nullopt;
}

std::optional<QString> describe_explore_problem(const Broadcast& broadcast, bool streaming, bool state_read,
                                                bool synced)
{
    // Has to come first, because the next test dereferences all three optionals.
    if (!broadcast.le_address || !broadcast.le_address_type || !broadcast.adv_set_id)
        return QString(strings::EXPLORE_NO_ADDRESS);
    // A double quote would end the quoted address early; a control character is one the board
    // cannot take at all.
    if (!sendable_number(*broadcast.le_address_type) || !sendable_number(*broadcast.adv_set_id)
        || broadcast.le_address->contains(u'"') || _has_control_characters(*broadcast.le_address)
        || describe_identifier_problem(broadcast.source_id))
        return QString(strings::EXPLORE_ADDRESS_UNSENDABLE);
    // Reached once the broadcast itself can be sent, so a fault in its fields is reported ahead of
    // a busy board.
    return state_problem(streaming, state_read, synced);
}

std::optional<QString> describe_explore_problem(const Broadcast& broadcast, const BoardStatus* status,
                                                bool listener)
{
    const BoardFacts facts = board_facts(status, listener);
    return describe_explore_problem(broadcast, facts.streaming, facts.state_read, facts.synced);
}

// Answers for the board alone, for use when there is no broadcast to check; the sentences match
// those of the full check.
std::optional<QString> describe_explore_state_problem(const BoardStatus* status, bool listener)
{
    const BoardFacts facts = board_facts(status, listener);
    return state_problem(facts.streaming, facts.state_read, facts.synced);
}

// No status at all counts as unread, the same as a status whose broadcast query has no answer.
bool broadcast_state_read(const BoardStatus* status)
{
    return status && is_answered(status->broadcast);
}

}  // namespace ostravel
