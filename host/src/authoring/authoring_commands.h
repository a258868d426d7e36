#pragma once

#include "common/json.h"
#include "lib/commands.h"
#include "lib/host_state.h"

namespace tovek {

// The page's commands for units the learner makes and shares.
//
// save_unit {"draft": {...}}: saves a unit from the editor (see unit_save.h), sending
// "unit-save-progress" {"done", "total"} events; only one save runs at a time.
CommandResult save_unit_command(const HostState& state, HostServices& services, const Json& args);
// cancel_save_unit: asks the save in progress to stop; nothing is written then. The result says
// whether a save was running.
CommandResult cancel_save_unit_command();
// get_unit_draft {"unit": "Unit13"}: the unit in the editor's form (see unit_draft_read.h).
CommandResult get_unit_draft_command(const HostState& state, const Json& args);
// export_units {"export": {"units": ["Unit01", ...], "path": "/…/units.zip"}}.
CommandResult export_units_command(const HostState& state, const Json& args);

}  // namespace tovek
