#pragma once
// Every template of the board controller, for controller.cpp and for tests over stand-in workers.

#include "ostravel/controller/board_wide_impl.h"
#include "ostravel/controller/frame_impl.h"
#include "ostravel/controller/roles_impl.h"
#include "ostravel/controller/start_stop_impl.h"
#include "ostravel/controller/model_impl.h"
