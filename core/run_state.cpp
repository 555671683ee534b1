// The run state of this process.
#include "core/run_state.h"

RunState run;
