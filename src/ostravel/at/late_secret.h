#pragma once
// The rest of an answer that can hold a passphrase, arriving after its command gave up on it.
//
// When such a command (one that reads or sets the passphrase, or carries one) ends without its
// final line, the rest of its answer may still come, cut anywhere: in what the next drain
// discards, or among the lines read for the next command. A piece like `ecret"` holds no tag, so
// no masking rule can recognise it on its own. From then on everything received is recorded
// hidden whole, until a final result line shows that the cut answer is over. Masking more than
// needed for one answer is the price of never letting a piece of a passphrase through.
//
// Used by one worker thread only.

#include <QString>

namespace ostravel::at {

class LateSecret
{
public:
    // Notes how a command ended: `answered` when its final line came.
    void command_ended(const QString& command, bool answered);
    // What to record for received text (an "rx" line or the text of a "drop" record).
    QString received(const QString& text);
    bool pending() const { return _pending; }

private:
    bool _pending = false;
};

}  // namespace ostravel::at
