#pragma once
// Whether a Source board's broadcast can be shared as a Broadcast Audio URI, judged from the
// board's polled status and reported firmware alone (nothing is asked of the board), and
// what is shared when it can: the URI, the broadcast name and whether it carries a passphrase.

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace ostravel {
struct BoardStatus;
}

namespace ostravel::bau {

// Quality preset numbers that mark the URI with SQ (16 and 24 kHz) and with HQ (48 kHz).
inline constexpr std::array<qint64, 4> STANDARD_QUALITY_PRESETS{0, 1, 4, 5};
inline constexpr std::array<qint64, 2> HIGH_QUALITY_PRESETS{2, 3};

struct Share
{
    QString uri;             // the Broadcast Audio URI text
    QString name;            // the broadcast name as the board holds it, unescaped
    bool encrypted = false;  // the URI carries the passphrase in its BC field

    bool operator==(const Share& other) const;
    bool operator!=(const Share& other) const { return !(*this == other); }
};

// Exactly one of the two is present.
struct ShareAnswer
{
    std::optional<Share> share;
    std::optional<QString> refusal;  // the sentence that says why there is nothing to share
};

// Decides from `status` (null: the board has not been polled yet) and the reported firmware
// version (absent: none). Refusals, first that applies: the firmware predates the broadcast
// identifier; no status; no broadcast held; a re-read under way; a name, identifier or
// encryption state not fully known (failed, then described, then unread); a name of the
// wrong length; settings a URI cannot carry (an identifier that is not hexadecimal, a
// passphrase over 16 octets). Never throws; the same inputs always give the same answer.
ShareAnswer source_share(const BoardStatus* status, const std::optional<QString>& firmware);

}  // namespace ostravel::bau
