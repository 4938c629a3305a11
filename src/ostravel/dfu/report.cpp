/*
 * Joins the parts of an update's result into one line, wrapping each later part around the line
 * built so far.
 */
#include "ostravel/dfu/report.h"

#include "ostravel/strings.h"

namespace ostravel::dfu {

using strings::fill;

QString UpdateReport::display() const
{
    if (ok) {
        QString line = fill(strings::UPDATE_DONE, {{"message", message}});
        // With an empty message the template can end in a space, which is cut off here.
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        return line.left(end);
    }
    QString line = fill(strings::UPDATE_FAILED, {{"message", message}});
    // The message may bring its own periods; they go, so that more clauses can follow.
    while (line.endsWith(QLatin1Char('.')))
        line.chop(1);
    if (!board.isEmpty())
        line = fill(strings::UPDATE_BOARD_LEFT, {{"line", line}, {"board", board}});
    if (recovery && !recovery->isEmpty())
        line = fill(strings::UPDATE_TO_RECOVER, {{"line", line}, {"recovery", *recovery}});
    return line + QLatin1Char('.');
}

}  // namespace ostravel::dfu
