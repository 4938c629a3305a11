/*
 * Instantiates the controller templates once, matching the header's extern declaration.
 */
#include "ostravel/controller/controller_impl.h"

namespace ostravel {

template class BasicBoardController<at::BoardWorker>;

}  // namespace ostravel
