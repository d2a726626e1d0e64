#pragma once
// What the process sets up for itself before the application object is made: the environment
// Qt reads while it starts.

namespace kalnor::platform {

// Call first in main. Leaves alone whatever the user has chosen in the environment.
void PrepareProcess();

} // namespace kalnor::platform
