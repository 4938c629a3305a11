/*
 * Supplies the constructors of steps, operations and outcomes, and turns an outcome into one
 * sentence. display fills catalogue templates in stages: the optional parts first, then the main
 * line, then the warning or the left-behind text around it. Trailing characters are cut from the
 * main line before it is placed in a further template.
 */
#include "ostravel/control/records.h"

#include "ostravel/at/command.h"
#include "ostravel/strings.h"

#include <utility>

namespace ostravel {
namespace {

bool given(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Trailing white space of a "done" line: what QChar::isSpace knows, plus the four information
// separators, which count as white space wherever a board's text is trimmed (see at::strip).
bool is_blank(QChar c)
{
    return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f);
}

QString without_trailing(QString text, bool (*strip)(QChar))
{
    while (!text.isEmpty() && strip(text.back()))
        text.chop(1);
    return text;
}

bool is_full_stop(QChar c)
{
    return c == u'.';
}

}  // namespace

bool accepts_ok(const at::Response& response)
{
    return response.ok();
}

Step::Step(QString key, QString doing, QString left_behind, QString unknown, CommandFn command)
    : key(std::move(key)),
      doing(std::move(doing)),
      left_behind(std::move(left_behind)),
      unknown(std::move(unknown)),
      command(std::move(command))
{
}

// A new operation asks for the configuration to be read again until its maker sets another list.
Operation::Operation(QString title, Steps steps)
    : title(std::move(title)), steps(std::move(steps)), rereads(REREADS_CONFIGURATION)
{
}

Outcome::Outcome(QString title, bool ok) : title(std::move(title)), ok(ok)
{
}

QString Outcome::display() const
{
    using strings::fill;
    if (ok) {
        // Cuts whatever white space the template leaves after an empty message.
        const QString line = without_trailing(
            fill(strings::OUTCOME_DONE, {{"title", title}, {"message", message}}), is_blank);
        if (given(warning))
            return fill(strings::OUTCOME_DONE_WARNING, {{"line", line}, {"warning", *warning}});
        return line;
    }
    const QString where = given(step) ? fill(strings::OUTCOME_AT_STEP, {{"step", *step}}) : QString();
    const QString sent =
        given(command) ? fill(strings::OUTCOME_COMMAND, {{"command", *command}}) : QString();
    // A message may bring its own full stop; cutting it avoids two at the end, or one in front of
    // the left-behind text.
    QString line = without_trailing(
        fill(strings::OUTCOME_FAILED,
             {{"title", title}, {"where", where}, {"command", sent}, {"message", message}}),
        is_full_stop);
    if (given(left_behind))
        line = fill(strings::OUTCOME_LEFT_BEHIND, {{"line", line}, {"left_behind", *left_behind}});
    return line + u'.';
}

}  // namespace ostravel
