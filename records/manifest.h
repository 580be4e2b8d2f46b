// Temporary: forwards to where VersionRecord, CutManifest and the section names live today, until they move
// here.
#pragma once

#include "app/shared_state.h"
#include "records/update_check.h"
