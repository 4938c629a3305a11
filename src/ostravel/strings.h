#pragma once
// The catalogue of the texts the window shows, and the one function that fills their
// {placeholders}. Code refers to texts by name; nothing else builds user-visible sentences.
// The texts are UTF-8 constants grouped by where they are shown; each converts to QString.

#include "ostravel/strings/gates.h"
#include "ostravel/strings/operations.h"
#include "ostravel/strings/panel.h"
#include "ostravel/strings/panes.h"
#include "ostravel/strings/runner.h"
#include "ostravel/strings/status.h"
#include "ostravel/strings/update.h"
#include "ostravel/strings/window.h"

#include <QString>

#include <utility>
#include <vector>

namespace ostravel::strings {

using Fields = std::vector<std::pair<QString, QString>>;

// Fills every {name} of `text` whose name is among `fields`, in one pass over `text`:
// what is inserted is never scanned again, so board text holding "{code}" or "%1" stays as
// typed. An unknown {name} is kept as it stands; extra fields are ignored.
QString fill(const QString& text, const Fields& fields);

}  // namespace ostravel::strings
