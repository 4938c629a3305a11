#pragma once
// LE Audio values as a person reads them. An explored broadcast reports its codec, languages,
// audio locations and presentation delay in the raw forms that Bluetooth LE Audio defines; each
// decoder gives the meaning first and the raw value after it in parentheses, so nothing the
// board said is hidden, and gives back the raw value alone when it cannot read it:
//
//   decode_codec("06,0000,0000")  -> "LC3 (06,0000,0000)"
//   decode_language("eng")        -> "English (eng)"
//   decode_location(3)            -> "Front Left + Front Right (location 3)"
//   decode_delay(25500)           -> "25.5 ms (25500)"
//
// Pure functions over fixed tables; they never fail. GUI thread, like the stream explorer.

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace ostravel::explorer {

// Bluetooth coding format, as two upper-case hexadecimal digits -> its name.
const std::map<QString, QString>& CODING_FORMATS();
// The named bits of an audio location, in the order their names are joined.
const std::vector<std::pair<qint64, QString>>& AUDIO_LOCATIONS();

// A codec identifier "FF,CCCC,VVVV" (hexadecimal, either case, no blanks) whose coding format
// has a name; anything else comes back unchanged.
QString decode_codec(const QString& codec);
// An ISO 639-3 code the locale data knows; else the code escaped for showing, and an empty code
// as a visible pair of double quotation marks.
QString decode_language(const QString& code);
// Named only from 1 to 9; other values read "location N".
QString decode_location(qint64 location);
// Microseconds as milliseconds with at most three decimals and no trailing zeros.
QString decode_delay(qint64 microseconds);

}  // namespace ostravel::explorer
