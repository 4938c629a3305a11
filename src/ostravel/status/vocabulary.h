#pragma once
// The numbers, words and limits that the status records, their parsers and readers, the poller,
// the operations and the panels share. Other modules take these by name and never repeat a value.

#include "ostravel/at/protocol.h"
#include "ostravel/strings.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace ostravel {

// Source and polling.
inline constexpr int SOURCE_INSTANCE = 0;   // polled until the board reports another instance
inline constexpr double POLL_TIMEOUT = at::RESPONSE_TIMEOUT;  // seconds, every status query
inline constexpr int UNANSWERED_SETTLES = 3;  // time-outs after which a never-answered reading settles
inline constexpr int EMPTY_INSTANCE_MAX_WAIT = 60;  // poll ticks, the longest empty-instance wait
inline constexpr int CARD_STATE_INTERVAL = 4;  // poll ticks between state reads of other boards
inline constexpr int CONNECT_READ_HOLD = 12;  // poll ticks the connection reads hold the wait off

// Board error codes after "+CME ERROR:".
inline constexpr int NO_SUCH_INSTANCE = 22;
inline constexpr int LANG_NOT_SET = 61;

// State numbers: the Source broadcast uses 0 to 3, the listener all six.
inline constexpr int IDLE_NUMBER = 0;
inline constexpr int STARTING_NUMBER = 1;
inline constexpr int STREAMING_NUMBER = 2;
inline constexpr int STOPPED_NUMBER = 3;
inline constexpr int NOMATCH_NUMBER = 4;
inline constexpr int SEARCHING_NUMBER = 5;

// Source broadcast state words as the board spells them; matched exactly (no case folding,
// no trimming).
inline constexpr std::array<std::pair<QLatin1StringView, int>, 4> WORD_TO_NUMBER{{
    {QLatin1StringView("STARTING"), STARTING_NUMBER},
    {QLatin1StringView("STREAMING"), STREAMING_NUMBER},
    {QLatin1StringView("IDLE"), IDLE_NUMBER},
    {QLatin1StringView("STOPPED"), STOPPED_NUMBER},
}};

// Listener sides.
inline constexpr int SINK_LOCATION_ANY = 0;
inline constexpr int SINK_LOCATION_LEFT = 1;
inline constexpr int SINK_LOCATION_RIGHT = 2;

// Audio source channels of a subgroup.
inline constexpr int AUD_SRC_AUTO = 0;
inline constexpr int AUD_SRC_LEFT = 1;
inline constexpr int AUD_SRC_RIGHT = 2;
inline constexpr int AUD_SRC_STEREO = 3;

// What an operation asks the poller to read again when it resumes; compared exactly.
inline constexpr QLatin1StringView REREAD_NAME{"name"};
inline constexpr QLatin1StringView REREAD_INPUT{"input"};
inline constexpr QLatin1StringView REREAD_USB_ID{"usb-id"};
inline constexpr QLatin1StringView REREAD_CONFIGURATION{"configuration"};
inline constexpr QLatin1StringView REREAD_EVERYTHING{"everything"};

// A number and the catalogue text shown for it.
using NumberWord = std::pair<int, const char*>;

// Listener state number to the text shown for it.
inline constexpr std::array<NumberWord, 6> SINK_STATE_WORDS{{
    {IDLE_NUMBER, strings::SINK_STATE_IDLE},
    {STARTING_NUMBER, strings::SINK_STATE_STARTING},
    {STREAMING_NUMBER, strings::SINK_STATE_STREAMING},
    {STOPPED_NUMBER, strings::SINK_STATE_STOPPED},
    {NOMATCH_NUMBER, strings::SINK_STATE_NOMATCH},
    {SEARCHING_NUMBER, strings::SINK_STATE_SEARCHING},
}};

// Listener side to its word, in the order the settings form offers them.
inline constexpr std::array<NumberWord, 3> SINK_LOCATION_WORDS{{
    {SINK_LOCATION_ANY, strings::SIDE_ANY},
    {SINK_LOCATION_LEFT, strings::SIDE_LEFT},
    {SINK_LOCATION_RIGHT, strings::SIDE_RIGHT},
}};

// Subgroup channel to its word.
inline constexpr std::array<NumberWord, 4> CHANNEL_WORDS{{
    {AUD_SRC_AUTO, strings::CHANNEL_AUTO},
    {AUD_SRC_LEFT, strings::CHANNEL_LEFT},
    {AUD_SRC_RIGHT, strings::CHANNEL_RIGHT},
    {AUD_SRC_STEREO, strings::CHANNEL_STEREO},
}};

// Texts the status model shows in its own name.
inline constexpr const auto& UNREAD = strings::READING;  // a reading without text
inline constexpr const auto& NOT_COMING = strings::NOT_COMING;  // the same, when none can come
inline constexpr const auto& NOT_CONFIGURED = strings::NOT_CONFIGURED;  // the instance is absent
inline constexpr const auto& NO_ANSWER_LINES = strings::NO_ANSWER_LINES;  // an answer without value
inline constexpr const auto& NOT_SET = strings::NOT_SET;  // a subgroup language or name not set
inline constexpr const auto& ENCRYPTION_OFF = strings::ENCRYPTION_OFF;  // an empty passphrase
inline constexpr const auto& SINK_ANY_LANGUAGE = strings::ANY_LANGUAGE;  // an empty listener language
inline constexpr const auto& USB_ID_CAPTION = strings::USB_ID_CAPTION;  // field "caption" of the USB ID line

// The state number of a Source broadcast state word, or none.
std::optional<int> word_to_number(QStringView word);
// The words of the tables above, or none for a number they lack.
std::optional<QString> sink_state_word(qint64 number);
std::optional<QString> sink_location_word(qint64 number);
std::optional<QString> channel_word(qint64 number);

}  // namespace ostravel
