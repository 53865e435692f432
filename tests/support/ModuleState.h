// The module's globals as a fresh process has them. Every test program resets them after
// each test (TestMain), so that no test sees what another left behind.
#pragma once

namespace tstest {

// No host window, no auxiliary libraries, hooks or host tables, the live database, no paths,
// no limit, no jump callback, no recording index read, no advanced search results and no
// test hooks.
void ResetModuleState();
// Only the auxiliary libraries (index loader and rights library) and their entry points.
void ForgetAuxLibraries();

}  // namespace tstest
